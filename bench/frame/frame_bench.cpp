// frame_bench: the add-on frame's two hot paths beside the same operations through plain
// Node-API, for frame.bench.mjs: a no-op function call, and closures queued from native threads
// (through the channel and through the main run loop).
#include "addon_frame/addon_frame.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::JsChannel;
using addon_frame::pending;
using addon_frame::PromiseSettler;

Js<napi_value> noop_frame(CallContext& cx) { return cx.undefined(); }

napi_value noop_plain(napi_env, napi_callback_info) { return nullptr; }

// The plain function that does what every frame function does before and after its body: take
// the call's arguments, `this` and data, and return a value.
napi_value noop_plain_reading(napi_env env, napi_callback_info info) {
  std::size_t count = 8;
  napi_value args[8];
  napi_value self = nullptr;
  void* data = nullptr;
  ZOL_NAPI(napi_get_cb_info, env, info, &count, args, &self, &data);
  napi_value undefined = nullptr;
  ZOL_NAPI(napi_get_undefined, env, &undefined);
  return undefined;
}

// One channel run: the count of closures still to run, the promise to resolve after the last,
// and the handle that keeps the loop alive meanwhile.
struct ChannelRun {
  long remaining;
  PromiseSettler done;
  JsChannel channel;
};

Js<napi_value> channel_run(CallContext& cx) {
  ZOL_JS_TRY(threads, cx.arg_number(0));
  ZOL_JS_TRY(per_thread, cx.arg_number(1));
  napi_value promise = nullptr;
  long total = static_cast<long>(*threads) * static_cast<long>(*per_thread);
  // The run is freed by its last closure; the closures carry only its address, as the plain
  // thread-safe function's calls carry nothing.
  ChannelRun* run =
      std::make_unique<ChannelRun>(
          ChannelRun{total, PromiseSettler::create(cx, &promise), JsChannel::acquire(cx)})
          .release();
  JsChannel channel = run->channel;
  std::vector<std::jthread> workers;
  for (int t = 0; t < static_cast<int>(*threads); ++t)
    workers.emplace_back([channel, run, n = static_cast<long>(*per_thread)] {
      for (long i = 0; i < n; ++i)
        channel.queue([run](Env env) {
          if (--run->remaining == 0) {
            std::unique_ptr<ChannelRun> last(run);
            std::move(last->done).resolve(env, env.undefined());
          }
        });
    });
  return promise;
}

// The same through the main run loop: blocks posted from the threads run outside JavaScript, and
// the last one settles the promise through the run's channel.
Js<napi_value> main_loop_run(CallContext& cx) {
  ZOL_JS_TRY(threads, cx.arg_number(0));
  ZOL_JS_TRY(per_thread, cx.arg_number(1));
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  napi_value promise = nullptr;
  long total = static_cast<long>(*threads) * static_cast<long>(*per_thread);
  auto run = std::make_shared<ChannelRun>(
      ChannelRun{total, PromiseSettler::create(cx, &promise), JsChannel::acquire(cx)});
  std::vector<std::jthread> workers;
  for (int t = 0; t < static_cast<int>(*threads); ++t)
    workers.emplace_back([loop = *loop, raw = run.get(), n = static_cast<long>(*per_thread)] {
      for (long i = 0; i < n; ++i)
        loop->post([raw] {
          if (--raw->remaining == 0)
            raw->channel.queue(
                [raw](Env env) { std::move(raw->done).resolve(env, env.undefined()); });
        });
    });
  // The threads are joined here; the run is freed with the closure that resolves the promise.
  workers.clear();
  (*loop)->post([run] { run->channel.queue([run](Env) {}); });
  return promise;
}

// The same through one plain thread-safe function per run.
struct TsfnRun {
  long remaining;
  napi_deferred done;
  napi_threadsafe_function tsfn;
};

void tsfn_call(napi_env env, napi_value, void* context, void*) {
  auto* run = static_cast<TsfnRun*>(context);
  if (env == nullptr || --run->remaining != 0)
    return;
  napi_value undefined = nullptr;
  ZOL_NAPI(napi_get_undefined, env, &undefined);
  ZOL_NAPI(napi_resolve_deferred, env, run->done, undefined);
  ZOL_NAPI(napi_release_threadsafe_function, run->tsfn, napi_tsfn_release);
}

void tsfn_finalize(napi_env, void* data, void*) {
  std::unique_ptr<TsfnRun> run(static_cast<TsfnRun*>(data));
}

napi_value tsfn_run(napi_env env, napi_callback_info info) {
  CallContext cx(env, info);
  long threads = static_cast<long>(*cx.arg_number(0));
  long per_thread = static_cast<long>(*cx.arg_number(1));
  auto run = std::make_unique<TsfnRun>(TsfnRun{threads * per_thread, nullptr, nullptr});
  napi_value promise = nullptr;
  ZOL_NAPI(napi_create_promise, env, &run->done, &promise);
  ZOL_NAPI(napi_create_threadsafe_function, env, nullptr, nullptr, cx.string("bench"), 0, 1,
           run.get(), tsfn_finalize, run.get(), tsfn_call, &run->tsfn);
  napi_threadsafe_function tsfn = run.release()->tsfn;
  std::vector<std::jthread> workers;
  for (long t = 0; t < threads; ++t)
    workers.emplace_back([tsfn, per_thread] {
      for (long i = 0; i < per_thread; ++i)
        ZOL_NAPI(napi_call_threadsafe_function, tsfn, nullptr, napi_tsfn_nonblocking);
    });
  return promise;
}

constexpr addon_frame::FunctionSpec functions[] = {
    {"noopFrame", noop_frame},
    {"channelRun", channel_run},
    {"mainLoopRun", main_loop_run},
};

void set_plain(napi_env env, napi_value exports, const char* name, napi_callback body) {
  napi_value function = nullptr;
  ZOL_NAPI(napi_create_function, env, name, NAPI_AUTO_LENGTH, body, nullptr, &function);
  ZOL_NAPI(napi_set_named_property, env, exports, name, function);
}

} // namespace

extern "C" __attribute__((visibility("default"))) napi_value
napi_register_module_v1(napi_env env, napi_value exports) {
  addon_frame::register_module(env, exports, functions);
  set_plain(env, exports, "noopPlain", noop_plain);
  set_plain(env, exports, "noopPlainReading", noop_plain_reading);
  set_plain(env, exports, "tsfnRun", tsfn_run);
  return exports;
}
