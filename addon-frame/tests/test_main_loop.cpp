// test_main_loop: a small add-on that drives the main run loop from JavaScript, for
// main_loop.test.mjs and the Worker teardown test. Its functions exist only for those tests.
#include "addon_frame/addon_frame.h"
#include "platform/foundation/thread.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::JsCallbackRef;
using addon_frame::JsChannel;
using addon_frame::pending;
using platform::cf::MainLoopItem;
using platform::cf::MainRunLoop;

// True while a function of this add-on runs, or while JavaScript says it is busy (`markJs`): a
// block that finds it set ran inside a JavaScript call.
std::atomic<bool> in_js{false};

struct InJs {
  InJs() { in_js = true; }
  ~InJs() { in_js = false; }
};

// A callback reference with the channel that reaches it, for blocks that report to JavaScript.
struct Report {
  std::shared_ptr<JsCallbackRef> callback;
  JsChannel channel;

  static Report take(CallContext& cx, napi_value fn) {
    return {std::make_shared<JsCallbackRef>(JsCallbackRef::take(cx, fn)), JsChannel::acquire(cx)};
  }
  template <class Make> void send(Make make) const {
    channel.queue([callback = callback, make](Env env) { (void)callback->call(env, {make(env)}); });
  }
};

Js<napi_value> mark_js(CallContext& cx) {
  ZOL_JS_TRY(busy, cx.arg_bool(0));
  in_js = *busy;
  return cx.undefined();
}

// postFromThreads(threads, each, callback): every thread posts `each` numbered blocks; once all
// have run, callback({count, ordered, offThread, insideCall}). One more block, posted from this
// call itself, must not run before the call returns.
Js<napi_value> post_from_threads(CallContext& cx) {
  InJs guard;
  ZOL_JS_TRY(threads, cx.arg_number(0));
  ZOL_JS_TRY(each, cx.arg_number(1));
  ZOL_JS_TRY(fn, cx.arg_function(2));
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  struct Seen {
    std::map<int, int> next; // each thread's next number
    int count = 0;
    bool ordered = true;
    int off_thread = 0;
    int inside_call = 0;
  };
  auto seen = std::make_shared<Seen>();
  int total = static_cast<int>(*threads) * static_cast<int>(*each) + 1;
  Report report = Report::take(cx, *fn);
  auto arrive = [seen, report, total, loop = *loop](int thread, int number) {
    if (!loop->on_loop_thread())
      ++seen->off_thread;
    if (in_js)
      ++seen->inside_call;
    seen->ordered = seen->ordered && seen->next[thread] == number;
    seen->next[thread] = number + 1;
    if (++seen->count == total)
      report.send([seen](Env env) {
        napi_value result = env.object();
        (void)env.set(result, "count", env.number(seen->count));
        (void)env.set(result, "ordered", env.boolean(seen->ordered));
        (void)env.set(result, "offThread", env.number(seen->off_thread));
        (void)env.set(result, "insideCall", env.number(seen->inside_call));
        return result;
      });
  };
  (*loop)->post([arrive] { arrive(-1, 0); });
  for (int t = 0; t < static_cast<int>(*threads); ++t)
    std::thread([loop = *loop, arrive, t, n = static_cast<int>(*each)] {
      for (int i = 0; i < n; ++i)
        loop->post([arrive, t, i] { arrive(t, i); });
    }).detach(); // each ends once it has posted, which takes no lock it could wait on
  return cx.undefined();
}

// timerTicks(intervalMs, ticks, callback): a repeating timer invalidated by its own `ticks`th
// tick; a one-shot timer five intervals later calls back with every tick counted.
Js<napi_value> timer_ticks(CallContext& cx) {
  ZOL_JS_TRY(interval, cx.arg_number(0));
  ZOL_JS_TRY(ticks, cx.arg_number(1));
  ZOL_JS_TRY(fn, cx.arg_function(2));
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  auto every = std::chrono::milliseconds(static_cast<int>(*interval));
  auto counted = std::make_shared<int>(0);
  auto timer = std::make_shared<std::shared_ptr<MainLoopItem>>();
  Report report = Report::take(cx, *fn);
  *timer = (*loop)->schedule_timer(every, true, [=, loop = *loop, last = static_cast<int>(*ticks)] {
    if (++*counted < last)
      return;
    (*timer)->invalidate();
    timer->reset();
    loop->schedule_timer(every * 5, false,
                         [=] { report.send([counted](Env env) { return env.number(*counted); }); });
  });
  return cx.undefined();
}

// readSocket(callback): a source reads what a native thread writes into a socket, then lets the
// socket go and calls back with the text.
Js<napi_value> read_socket(CallContext& cx) {
  ZOL_JS_TRY(fn, cx.arg_function(0));
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return cx.throw_error("socketpair failed");
  Report report = Report::take(cx, *fn);
  auto text = std::make_shared<std::string>();
  auto source = std::make_shared<std::shared_ptr<MainLoopItem>>();
  auto added = (*loop)->add_readable_source(pair[0], [=] {
    char bytes[16];
    ssize_t n = ::read(pair[0], bytes, sizeof bytes);
    if (n > 0)
      text->append(bytes, static_cast<std::size_t>(n));
    if (n > 0 && text->size() < 4)
      return;
    (*source)->invalidate();
    ::close(pair[0]);
    report.send([text](Env env) { return env.string(*text); });
  });
  if (!added)
    return cx.throw_error("cannot watch the socket");
  *source = *added;
  std::thread([writer = pair[1]] {
    for (char c : std::string("ping"))
      (void)::write(writer, &c, 1);
    ::close(writer);
  }).detach();
  return cx.undefined();
}

// keepTimer(intervalMs), keepSource(): leave a repeating timer, or a source on a socket nobody
// writes to, as the only thing this add-on holds.
Js<napi_value> keep_timer(CallContext& cx) {
  ZOL_JS_TRY(interval, cx.arg_number(0));
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  (*loop)->schedule_timer(std::chrono::milliseconds(static_cast<int>(*interval)), true, [] {});
  return cx.undefined();
}

Js<napi_value> keep_source(CallContext& cx) {
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return cx.throw_error("socketpair failed");
  if (!(*loop)->add_readable_source(pair[0], [] {}))
    return cx.throw_error("cannot watch the socket");
  return cx.undefined(); // both ends stay open until the process ends
}

// busy(): a repeating timer, a source and a native thread that posts blocks as fast as it can,
// until the loop refuses them; the environment's teardown joins it. `state()` tells whether a
// post was refused.
std::atomic<bool> refused{false};
std::mutex poster_lock;
std::thread poster;

void join_poster(Env) {
  std::lock_guard lock(poster_lock);
  if (poster.joinable())
    poster.join();
}

Js<napi_value> busy(CallContext& cx) {
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  (*loop)->schedule_timer(std::chrono::milliseconds(1), true, [] {});
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return cx.throw_error("socketpair failed");
  (void)::write(pair[1], "x", 1); // always readable
  auto held = std::make_shared<int>(0);
  if (!(*loop)->add_readable_source(pair[0], [held] { ++*held; }))
    return cx.throw_error("cannot watch the socket");
  std::lock_guard lock(poster_lock);
  if (poster.joinable())
    return cx.throw_error("already busy");
  addon_frame::AddonEnvData::of(cx).at_teardown(join_poster);
  poster = std::thread([loop = *loop] {
    // Keeps about a thousand blocks queued, each a little slow, so that teardown finds many; a
    // block counts as gone once run or dropped.
    struct Queued {
      std::shared_ptr<std::atomic<int>> count;
      explicit Queued(std::shared_ptr<std::atomic<int>> c) : count(std::move(c)) { ++*count; }
      Queued(Queued&& other) noexcept = default;
      ~Queued() {
        if (count)
          --*count;
      }
    };
    auto queued = std::make_shared<std::atomic<int>>(0);
    for (;;) {
      if (*queued > 1000) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      if (!loop->post([held = Queued(queued)] {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
          }))
        break;
    }
    refused = true;
  });
  return cx.undefined();
}

Js<napi_value> state(CallContext& cx) {
  napi_value result = cx.object();
  ZOL_JS_TRY(set, cx.set(result, "refused", cx.boolean(refused)));
  return result;
}

Js<napi_value> is_main_thread(CallContext& cx) {
  return cx.boolean(platform::foundation::is_main_thread());
}

constexpr addon_frame::FunctionSpec kFunctions[] = {
    {"markJs", mark_js},
    {"postFromThreads", post_from_threads},
    {"timerTicks", timer_ticks},
    {"readSocket", read_socket},
    {"keepTimer", keep_timer},
    {"keepSource", keep_source},
    {"busy", busy},
    {"state", state},
    {"isMainThread", is_main_thread},
};

} // namespace

ZOL_ADDON_MODULE(kFunctions)
