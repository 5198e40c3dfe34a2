// test_frame: a small add-on that drives every rule of the frame from JavaScript, for
// frame.test.mjs. Its functions exist only for those tests.
#include "addon_frame/addon_frame.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::JsCallbackRef;
using addon_frame::JsChannel;
using addon_frame::pending;
using addon_frame::PromiseSettler;

// What became of closures queued by `flood`: every accepted one either ran or was dropped.
std::atomic<long> flood_accepted{0}, flood_ran{0}, flood_dropped{0}, flood_refused{0},
    flood_finished{0};
std::atomic<long> live_counters{0};

// Threads that outlive the call that starts them; each ends by itself and is joined at exit.
std::mutex threads_lock;
std::vector<std::jthread> threads;
void keep_thread(std::jthread thread) {
  std::lock_guard lock(threads_lock);
  threads.push_back(std::move(thread));
}

std::mutex kept_lock;
std::map<double, JsChannel> kept_channels;
double next_kept = 1;

Js<napi_value> read_as(Env env, const std::string& kind, napi_value value) {
  if (kind == "number")
    return env.to_number(value).map([&](double d) { return env.number(d); });
  if (kind == "string")
    return env.to_string(value).map([&](const std::string& s) { return env.string(s); });
  if (kind == "boolean")
    return env.to_bool(value).map([&](bool b) { return env.boolean(b); });
  if (kind == "object")
    return env.to_object(value);
  if (kind == "Array")
    return env.to_array(value);
  if (kind == "function")
    return env.to_function(value);
  if (kind == "Buffer")
    return env.to_buffer(value).map(
        [&](std::span<std::uint8_t> bytes) { return env.buffer(bytes); });
  return env.throw_error("unknown kind");
}

// readArg(kind, value): reads position 1 as `kind` through the call context's reader.
Js<napi_value> read_arg(CallContext& cx) {
  ZOL_JS_TRY(kind, cx.arg_string(0));
  if (*kind == "number")
    return cx.arg_number(1).map([&](double d) { return cx.number(d); });
  if (*kind == "string")
    return cx.arg_string(1).map([&](const std::string& s) { return cx.string(s); });
  if (*kind == "boolean")
    return cx.arg_bool(1).map([&](bool b) { return cx.boolean(b); });
  if (*kind == "object")
    return cx.arg_object(1);
  if (*kind == "Array")
    return cx.arg_array(1);
  if (*kind == "function")
    return cx.arg_function(1);
  if (*kind == "Buffer")
    return cx.arg_buffer(1).map([&](std::span<std::uint8_t> bytes) { return cx.buffer(bytes); });
  return cx.arg(1);
}

// readProperty(kind, object, name)
Js<napi_value> read_property(CallContext& cx) {
  ZOL_JS_TRY(kind, cx.arg_string(0));
  ZOL_JS_TRY(object, cx.arg_object(1));
  ZOL_JS_TRY(name, cx.arg_string(2));
  ZOL_JS_TRY(value, cx.get(*object, name->c_str()));
  return read_as(cx, *kind, *value);
}

// throwError(kind, message)
Js<napi_value> throw_error(CallContext& cx) {
  ZOL_JS_TRY(kind, cx.arg_string(0));
  ZOL_JS_TRY(message, cx.arg_string(1));
  if (*kind == "TypeError")
    return cx.throw_type_error(*message);
  if (*kind == "RangeError")
    return cx.throw_range_error(*message);
  return cx.throw_error(*message);
}

// callFunction(fn, ...args): calls fn with `this` undefined and the remaining arguments.
Js<napi_value> call_function(CallContext& cx) {
  ZOL_JS_TRY(function, cx.arg_function(0));
  std::vector<napi_value> args;
  for (std::size_t i = 1; i < cx.arg_count(); ++i)
    args.push_back(*cx.arg(i));
  return cx.call(*function, args);
}

// queueFromThreads(threads, perThread, fn): each native thread queues perThread closures that
// call fn(thread, index, onJsThread); returns once every thread has queued all of its closures.
Js<napi_value> queue_from_threads(CallContext& cx) {
  ZOL_JS_TRY(count, cx.arg_number(0));
  ZOL_JS_TRY(per_thread, cx.arg_number(1));
  ZOL_JS_TRY(fn, cx.arg_function(2));
  auto callback = std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, *fn));
  JsChannel channel = JsChannel::acquire(cx);
  std::vector<std::jthread> workers;
  for (int t = 0; t < static_cast<int>(*count); ++t)
    workers.emplace_back([channel, callback, t, n = static_cast<int>(*per_thread)] {
      for (int i = 0; i < n; ++i)
        channel.queue([channel, callback, t, i](Env env) {
          bool on_js = addon_frame::AddonEnvData::of(env).on_js_thread();
          (void)callback->call(env, {env.number(t), env.number(i), env.boolean(on_js)});
        });
    });
  return cx.undefined();
}

// queueHere(fn, n): queues n closures from the JavaScript thread itself.
Js<napi_value> queue_here(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  ZOL_JS_TRY(n, cx.arg_number(1));
  auto callback = std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, *fn));
  JsChannel channel = JsChannel::acquire(cx);
  for (int i = 0; i < static_cast<int>(*n); ++i)
    channel.queue([channel, callback, i](Env env) { (void)callback->call(env, {env.number(i)}); });
  return cx.undefined();
}

// queueThenDrop(fn): queues one closure that holds no handle, then drops the only handle, all on
// the JavaScript thread: the closure must still hold the loop until it has run.
Js<napi_value> queue_then_drop(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  auto callback = std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, *fn));
  JsChannel channel = JsChannel::acquire(cx);
  channel.queue([callback](Env env) { (void)callback->call(env, {}); });
  channel.reset();
  return cx.undefined();
}

// queueThrow(value, policy): queues, from a native thread, a closure that throws value, through a
// channel handle with policy "reject" (the default) or "pending".
Js<napi_value> queue_throw(CallContext& cx) {
  ZOL_JS_TRY(value, cx.arg(0));
  ZOL_JS_TRY(policy, cx.arg_string(1));
  napi_ref ref = nullptr;
  ZOL_NAPI(napi_create_reference, cx.raw(), *value, 1, &ref);
  JsChannel channel =
      JsChannel::acquire(cx, *policy == "pending" ? addon_frame::ExceptionPolicy::leave_pending
                                                  : addon_frame::ExceptionPolicy::reject_unhandled);
  std::jthread([channel = std::move(channel), ref] {
    channel.queue([ref](Env env) {
      napi_value v = nullptr;
      ZOL_NAPI(napi_get_reference_value, env.raw(), ref, &v);
      ZOL_NAPI(napi_delete_reference, env.raw(), ref);
      (void)env.throw_value(v);
    });
  }).join();
  return cx.undefined();
}

// holdChannel(ms[, fn]): a native thread holds a channel handle for ms, queues fn() if given, and
// drops the handle there.
Js<napi_value> hold_channel(CallContext& cx) {
  ZOL_JS_TRY(ms, cx.arg_number(0));
  std::shared_ptr<JsCallbackRef> callback;
  if (cx.arg_count() > 1) {
    auto fn = cx.arg_function(1);
    if (!fn)
      return pending;
    callback = std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, *fn));
  }
  keep_thread(std::jthread([channel = JsChannel::acquire(cx), callback, ms = *ms]() mutable {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    if (callback)
      channel.queue([callback = std::move(callback)](Env env) { (void)callback->call(env, {}); });
    channel.reset();
  }));
  return cx.undefined();
}

// keepChannel() -> id; releaseChannel(id): a handle held and dropped on the JavaScript thread.
Js<napi_value> keep_channel(CallContext& cx) {
  std::lock_guard lock(kept_lock);
  double id = next_kept++;
  kept_channels.emplace(id, JsChannel::acquire(cx));
  return cx.number(id);
}

Js<napi_value> release_channel(CallContext& cx) {
  ZOL_JS_TRY(id, cx.arg_number(0));
  std::lock_guard lock(kept_lock);
  kept_channels.erase(*id);
  return cx.undefined();
}

// settleFromThread(mode, text): a promise settled from a native thread: "resolve" with text,
// "reject" by a step that throws Error(text), "drop" by dropping the settler there, "dropHere" by
// dropping it on the JavaScript thread.
Js<napi_value> settle_from_thread(CallContext& cx) {
  ZOL_JS_TRY(mode, cx.arg_string(0));
  ZOL_JS_TRY(text, cx.arg_string(1));
  napi_value promise = nullptr;
  PromiseSettler settler = PromiseSettler::create(cx, &promise);
  if (*mode == "dropHere") {
    settler = PromiseSettler();
    return promise;
  }
  keep_thread(std::jthread([settler = std::move(settler), mode = *mode, text = *text]() mutable {
    if (mode == "resolve")
      std::move(settler).settle([text](Env env) -> Js<napi_value> { return env.string(text); });
    else if (mode == "reject")
      std::move(settler).settle(
          [text](Env env) -> Js<napi_value> { return env.throw_error(text); });
    else
      settler = PromiseSettler();
  }));
  return promise;
}

// dropRefOnThread(fn): takes a reference to fn and drops it on a native thread.
Js<napi_value> drop_ref_on_thread(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  std::jthread([ref = JsCallbackRef::take(cx, *fn)]() mutable { ref.reset(); }).join();
  return cx.undefined();
}

// callRefFromThread(fn, text): the reference travels to a native thread and back through the
// channel, where fn(text) is called and the reference dropped.
Js<napi_value> call_ref_from_thread(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  ZOL_JS_TRY(text, cx.arg_string(1));
  keep_thread(std::jthread([channel = JsChannel::acquire(cx), ref = JsCallbackRef::take(cx, *fn),
                            text = *text]() mutable {
    channel.queue(
        [ref = std::move(ref), text](Env env) { (void)ref.call(env, {env.string(text)}); });
  }));
  return cx.undefined();
}

// background(mode, n): sums 1..n on the worker pool; "resolve" gives {sum, offThread}, "reject"
// rejects with RangeError("sum " + sum).
Js<napi_value> background(CallContext& cx) {
  ZOL_JS_TRY(mode, cx.arg_string(0));
  ZOL_JS_TRY(n, cx.arg_number(1));
  napi_value promise = nullptr;
  PromiseSettler settler = PromiseSettler::create(cx, &promise);
  struct Sum {
    double sum;
    bool off_thread;
  };
  addon_frame::BackgroundTask::start(
      cx, std::move(settler),
      [n = *n, js_thread = std::this_thread::get_id()] {
        double sum = 0;
        for (double i = 1; i <= n; ++i)
          sum += i;
        return Sum{sum, std::this_thread::get_id() != js_thread};
      },
      [reject = *mode == "reject"](Env env, Sum result) -> Js<napi_value> {
        if (reject)
          return env.throw_range_error("sum " + std::to_string(static_cast<long>(result.sum)));
        napi_value object = env.object();
        if (!env.set(object, "sum", env.number(result.sum)) ||
            !env.set(object, "offThread", env.boolean(result.off_thread)))
          return pending;
        return object;
      });
  return promise;
}

// makeCounter(start): a function with native state, freed when the function is collected.
Js<napi_value> make_counter(CallContext& cx) {
  ZOL_JS_TRY(start, cx.arg_number(0));
  struct Counter {
    explicit Counter(double start) : count(start) { ++live_counters; }
    Counter(Counter&& other) noexcept : count(other.count) { ++live_counters; }
    ~Counter() { --live_counters; }
    double count;
  };
  return addon_frame::make_function(cx, "counter",
                                    [counter = Counter(*start)](CallContext& call) mutable {
                                      return Js<napi_value>(call.number(++counter.count));
                                    });
}

Js<napi_value> live_counter_count(CallContext& cx) {
  return cx.number(static_cast<double>(live_counters));
}

// flood(): a native thread queues closures until the channel refuses one (the environment is
// closing); every closure records whether it ran or was dropped unrun.
Js<napi_value> flood(CallContext& cx) {
  struct Tracked {
    Tracked() { ++flood_accepted; }
    Tracked(Tracked&& other) noexcept : ran(other.ran) { other.moved = true; }
    ~Tracked() {
      if (!moved && !ran)
        ++flood_dropped;
    }
    bool ran = false;
    bool moved = false;
  };
  keep_thread(std::jthread([channel = JsChannel::acquire(cx)] {
    for (;;) {
      Tracked tracked;
      if (!channel.queue([tracked = std::move(tracked)](Env) mutable {
            tracked.ran = true;
            ++flood_ran;
          })) {
        --flood_accepted; // refused: dropped here, not a teardown drop
        --flood_dropped;
        ++flood_refused;
        break;
      }
    }
    ++flood_finished;
  }));
  return cx.undefined();
}

// An object of named counts, read once each.
Js<napi_value> counts_object(CallContext& cx,
                             std::initializer_list<std::pair<const char*, double>> counts) {
  napi_value object = cx.object();
  for (auto [name, value] : counts)
    if (!cx.set(object, name, cx.number(value)))
      return pending;
  return object;
}

Js<napi_value> flood_stats(CallContext& cx) {
  auto count = [](const std::atomic<long>& c) { return static_cast<double>(c.load()); };
  return counts_object(cx, {{"accepted", count(flood_accepted)},
                            {"ran", count(flood_ran)},
                            {"dropped", count(flood_dropped)},
                            {"refused", count(flood_refused)},
                            {"finished", count(flood_finished)}});
}

Js<napi_value> address_text(Env env, void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return env.string(text);
}

// uvLoop(): the environment's loop address, as text.
Js<napi_value> uv_loop(CallContext& cx) { return address_text(cx, cx.uv_loop()); }

// defaultLoop(): the host's own uv_default_loop(), looked up as the frame binds Node-API.
Js<napi_value> default_loop(CallContext& cx) {
  void* lookup = ::dlsym(RTLD_DEFAULT, "uv_default_loop");
  if (lookup == nullptr)
    return cx.throw_error("the host has no uv_default_loop");
  return address_text(cx, reinterpret_cast<void* (*)()>(lookup)());
}

// unexpectedStatus(): a Node-API call that fails in a way the frame never expects.
Js<napi_value> unexpected_status(CallContext& cx) {
  double number = 0;
  ZOL_NAPI(napi_get_value_double, cx.raw(), cx.string("not a number"), &number);
  return cx.number(number);
}

// readRefOffThread(fn): reads a JsCallbackRef on a native thread.
Js<napi_value> read_ref_off_thread(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  std::jthread([ref = JsCallbackRef::take(cx, *fn), env = cx.raw()] {
    (void)ref.value(Env(env));
  }).join();
  return cx.undefined();
}

// spinUntilTorn(): queues a closure that makes promises until the environment can no longer run
// JavaScript; spinState() tells whether it started and whether it was unwound.
std::atomic<int> spin_started{0}, spin_unwound{0};

Js<napi_value> spin_until_torn(CallContext& cx) {
  JsChannel channel = JsChannel::acquire(cx);
  channel.queue([channel](Env env) {
    struct Mark {
      ~Mark() { ++spin_unwound; }
    } mark;
    ++spin_started;
    for (;;) {
      napi_value promise = nullptr;
      PromiseSettler::create(env, &promise).resolve(env, env.undefined());
    }
  });
  return cx.undefined();
}

Js<napi_value> spin_state(CallContext& cx) {
  return counts_object(cx, {{"started", spin_started}, {"unwound", spin_unwound}});
}

// throwAfterCall(where, fn): calls fn, which throws, goes past the failure and throws an Error of
// its own; where is "call" (this call itself), "settle" (a settle step run from a native thread) or
// "background" (the settle step of a background task).
Js<napi_value> throw_after_call(CallContext& cx) {
  ZOL_JS_TRY(where, cx.arg_string(0));
  ZOL_JS_TRY(fn, cx.arg_function(1));
  auto callback = std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, *fn));
  auto step = [callback](Env env) -> Js<napi_value> {
    (void)callback->call(env, {});
    return env.throw_error("thrown after the call");
  };
  if (*where == "call")
    return step(cx);
  napi_value promise = nullptr;
  PromiseSettler settler = PromiseSettler::create(cx, &promise);
  if (*where == "background")
    addon_frame::BackgroundTask::start(
        cx, std::move(settler), [] { return 0; },
        [step](Env env, int) -> Js<napi_value> { return step(env); });
  else
    std::jthread([settler = std::move(settler), step]() mutable {
      std::move(settler).settle(step);
    }).join();
  return promise;
}

// Teardown hooks: how often one ran, and whether each run was on its environment's JavaScript
// thread while its queues were still open.
std::atomic<int> teardown_runs{0}, teardown_on_js_thread{0};

void count_teardown(Env env) {
  ++teardown_runs;
  if (addon_frame::AddonEnvData::of(env).on_js_thread())
    ++teardown_on_js_thread;
}

Js<napi_value> watch_teardown(CallContext& cx) {
  addon_frame::AddonEnvData::of(cx).at_teardown(count_teardown);
  addon_frame::AddonEnvData::of(cx).at_teardown(count_teardown); // the same hook: runs once
  return cx.undefined();
}

Js<napi_value> teardown_state(CallContext& cx) {
  return counts_object(cx, {{"runs", teardown_runs}, {"onJsThread", teardown_on_js_thread}});
}

// The instance slot, with an instance that counts how often one ended.
std::atomic<int> slot_ended{0};

struct Counted {
  Counted() = default;
  Counted(Counted&& other) noexcept : live(std::exchange(other.live, false)) {}
  ~Counted() {
    if (live)
      ++slot_ended;
  }
  bool live = true;
};

using CountedSlot =
    addon_frame::InstanceSlot<Counted, std::shared_mutex, addon_frame::EndsAt::after_unlock>;

// startSlot(), stopSlot(): `start` and `stop` of an add-on whose instance is a Counted.
Js<napi_value> start_slot(CallContext& cx) {
  return CountedSlot::start(cx, [] { return Counted(); });
}

Js<napi_value> stop_slot(CallContext& cx) {
  CountedSlot::stop();
  return cx.undefined();
}

// slotState(): whether an instance runs, whether this environment started it, how many ended.
Js<napi_value> slot_state(CallContext& cx) {
  CountedSlot::Running running = CountedSlot::running();
  napi_value object = cx.object();
  if (!cx.set(object, "running", cx.boolean(static_cast<bool>(running))) ||
      !cx.set(object, "startedHere", cx.boolean(running.started_by(cx))) ||
      !cx.set(object, "ended", cx.number(slot_ended)))
    return pending;
  return object;
}

constexpr addon_frame::FunctionSpec functions[] = {
    {"readArg", read_arg},
    {"readProperty", read_property},
    {"throwError", throw_error},
    {"callFunction", call_function},
    {"queueFromThreads", queue_from_threads},
    {"queueHere", queue_here},
    {"queueThrow", queue_throw},
    {"holdChannel", hold_channel},
    {"keepChannel", keep_channel},
    {"releaseChannel", release_channel},
    {"settleFromThread", settle_from_thread},
    {"dropRefOnThread", drop_ref_on_thread},
    {"callRefFromThread", call_ref_from_thread},
    {"background", background},
    {"makeCounter", make_counter},
    {"liveCounters", live_counter_count},
    {"flood", flood},
    {"floodStats", flood_stats},
    {"uvLoop", uv_loop},
    {"unexpectedStatus", unexpected_status},
    {"readRefOffThread", read_ref_off_thread},
    {"spinUntilTorn", spin_until_torn},
    {"spinState", spin_state},
    {"defaultLoop", default_loop},
    {"throwAfterCall", throw_after_call},
    {"watchTeardown", watch_teardown},
    {"teardownState", teardown_state},
    {"startSlot", start_slot},
    {"stopSlot", stop_slot},
    {"slotState", slot_state},
    {"queueThenDrop", queue_then_drop},
};

} // namespace

ZOL_ADDON_MODULE(functions)
