// The main run loop of an environment's JavaScript thread, for the AppKit-side work an add-on
// does there (timers, delegate calls, a window's socket): one per environment and add-on, over
// the environment's own libuv loop. It never keeps the host alive by itself; work that must reach
// JavaScript still goes through a JsChannel, which does.
#pragma once

#include "addon_frame/env.h"
#include "platform/corefoundation/main_run_loop.h"

#include <memory>

namespace addon_frame {

/// The main run loop of `env` (JavaScript thread only), made on first use. It closes as the
/// environment ends (a Worker that ends or is terminated, the host that exits), before the
/// add-ons' teardown hooks run: its timers and sources are invalidated, its handles closed, and
/// the blocks still queued dropped unrun. Throws an Error when the host cannot give one (a host
/// older than Node-API 8, or without libuv).
Js<std::shared_ptr<platform::cf::MainRunLoop>> main_run_loop(Env env);

} // namespace addon_frame
