// The add-on frame, whole: include this one header in an add-on.
//
// A function reads its arguments, does its work and returns a value, or `pending` once it has
// thrown (or a call it made left an exception pending):
//
//   Js<napi_value> start(addon_frame::CallContext& cx) {
//     ZOL_JS_TRY(callback, cx.arg_function(0));          // TypeError thrown for the caller
//     if (running()) return cx.throw_error("already running");
//     auto events = addon_frame::JsCallbackRef::take(cx, *callback);
//     auto channel = addon_frame::JsChannel::acquire(cx); // holds the loop while it lives
//     start_reader([channel, events = std::move(events)](Event e) { ... channel.queue(...); });
//     return cx.undefined();
//   }
//   constexpr addon_frame::FunctionSpec functions[] = {{"start", start}, {"stop", stop}};
//   ZOL_ADDON_MODULE(functions)
//
// From any thread, `channel.queue([...](addon_frame::Env env) { ... })` runs the closure later on
// the JavaScript thread; `std::move(settler).settle([...](Env env) -> Js<napi_value> {...})`
// settles a promise made by `PromiseSettler::create`. Raw Node-API calls go through ZOL_NAPI
// (checked) with `node_api().napi_xxx`; never link to the host, never call
// napi_set_instance_data (the frame's AddonEnvData owns it).
//
// Workers: registration keeps the add-on's image loaded for the life of the process, so a thread
// or a per-thread destructor of the add-on never runs in unloaded code. An add-on keeps its one
// process-wide instance in an `InstanceSlot` (instance_slot.h), which is never destroyed, records
// the environment whose `start` made the instance and stops it when that environment goes (a
// Worker that ends or is terminated), as `stop` would, so that no thread of the add-on works on
// for an environment that has gone. addon-frame/tests/worker_teardown.test.mjs holds one case per
// add-on.
#pragma once

#include "addon_frame/addon_env_data.h"
#include "addon_frame/background_task.h"
#include "addon_frame/call_context.h"
#include "addon_frame/env.h"
#include "addon_frame/instance_slot.h"
#include "addon_frame/js_array.h"
#include "addon_frame/js_callback_ref.h"
#include "addon_frame/js_channel.h"
#include "addon_frame/main_run_loop.h"
#include "addon_frame/node_api_table.h"
#include "addon_frame/promise_settler.h"
#include "addon_frame/registration.h"
