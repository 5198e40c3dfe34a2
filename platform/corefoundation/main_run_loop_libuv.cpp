// The main run loop over the host's libuv loop. Its functions are looked up in the running
// process, as the add-on frame looks up Node-API: a host that embeds Node exports libuv beside
// it, and an add-on that linked a libuv of its own would run a second, idle loop.
//
// A libuv handle's memory must outlive the handle until its close callback, which comes in a
// later turn of the loop and may come after its owner has gone: each handle lives in a box that
// the close callback frees, and the loop counts the boxes still open so that closing the loop
// can tell when the last one has gone.
#include "platform/corefoundation/main_run_loop.h"

#include <uv.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace platform::cf {

namespace {

#define ZOL_LIBUV_FUNCTIONS(X)                                                                     \
  X(uv_async_init)                                                                                 \
  X(uv_async_send)                                                                                 \
  X(uv_timer_init)                                                                                 \
  X(uv_timer_start)                                                                                \
  X(uv_timer_stop)                                                                                 \
  X(uv_poll_init)                                                                                  \
  X(uv_poll_start)                                                                                 \
  X(uv_poll_stop)                                                                                  \
  X(uv_close)                                                                                      \
  X(uv_unref)                                                                                      \
  X(uv_strerror)

struct Libuv {
#define ZOL_LIBUV_MEMBER(name) decltype(&::name) name = nullptr;
  ZOL_LIBUV_FUNCTIONS(ZOL_LIBUV_MEMBER)
#undef ZOL_LIBUV_MEMBER
};

// The host's functions, looked up once per process; the text names the first one missing.
tl::expected<const Libuv*, std::string> host_libuv() {
  static Libuv table;
  static std::string missing;
  static std::once_flag bound;
  std::call_once(bound, [] {
    void* process = ::dlopen(nullptr, RTLD_NOW);
#define ZOL_LIBUV_LOOKUP(name)                                                                     \
  if (missing.empty()) {                                                                           \
    table.name = reinterpret_cast<decltype(&::name)>(                                              \
        process == nullptr ? nullptr : ::dlsym(process, #name));                                   \
    if (table.name == nullptr)                                                                     \
      missing = #name;                                                                             \
  }
    ZOL_LIBUV_FUNCTIONS(ZOL_LIBUV_LOOKUP)
#undef ZOL_LIBUV_LOOKUP
    // The process handle stays open: the functions live as long as the process.
  });
  if (!missing.empty())
    return tl::unexpected("the host has no libuv function " + missing);
  return &table;
}

// How many boxes are open, and what runs when the last one of a closing loop has gone.
struct OpenHandles {
  int count = 0;
  MainRunLoop::Block closed;

  void released() {
    if (--count == 0 && closed) {
      MainRunLoop::Block done = std::move(closed);
      done();
    }
  }
};

// One libuv handle and what its close callback needs. While open, the handle's `data` points at
// its owner; from `close` on, at the box itself.
template <class Handle> struct Box {
  Handle handle{};
  const Libuv* uv = nullptr;
  std::shared_ptr<OpenHandles> open;

  static std::unique_ptr<Box> make(const Libuv& uv, std::shared_ptr<OpenHandles> open,
                                   void* owner) {
    auto box = std::make_unique<Box>();
    box->uv = &uv;
    box->open = std::move(open);
    box->handle.data = owner;
    return box;
  }

  uv_handle_t* base() { return reinterpret_cast<uv_handle_t*>(&handle); }

  // Counts the box as open and lets the handle go from keeping the host alive.
  static Box* opened(std::unique_ptr<Box> box) {
    ++box->open->count;
    box->uv->uv_unref(box->base());
    return box.release(); // the close callback's from now on
  }

  static void close(Box* box) {
    box->handle.data = box;
    box->uv->uv_close(box->base(), on_closed);
  }

  static void on_closed(uv_handle_t* handle) {
    std::unique_ptr<Box> owned(static_cast<Box*>(handle->data));
    std::shared_ptr<OpenHandles> open = std::move(owned->open);
    owned.reset();
    open->released();
  }
};

class LibuvTimer final : public MainLoopItem {
public:
  LibuvTimer(std::weak_ptr<MainRunLoop> loop, Block block, bool repeats)
      : MainLoopItem(std::move(loop), std::move(block)), repeats_(repeats) {}

  void start(const Libuv& uv, uv_loop_t* loop, std::shared_ptr<OpenHandles> open,
             std::chrono::milliseconds interval) {
    auto box = Box<uv_timer_t>::make(uv, std::move(open), this);
    uv.uv_timer_init(loop, &box->handle); // cannot fail: it only fills the handle in
    auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(interval.count(), 0));
    // A repeating libuv timer restarts an interval after each tick's turn: no catching up.
    uv.uv_timer_start(&box->handle, on_tick, ms, repeats_ ? std::max<std::uint64_t>(ms, 1) : 0);
    box_ = Box<uv_timer_t>::opened(std::move(box));
  }

private:
  static void on_tick(uv_timer_t* handle) {
    auto* timer = static_cast<LibuvTimer*>(handle->data);
    timer->fire(!timer->repeats_);
  }

  void release() override {
    box_->uv->uv_timer_stop(&box_->handle);
    Box<uv_timer_t>::close(std::exchange(box_, nullptr));
  }

  bool repeats_;
  Box<uv_timer_t>* box_ = nullptr;
};

class LibuvSource final : public MainLoopItem {
public:
  LibuvSource(std::weak_ptr<MainRunLoop> loop, Block block)
      : MainLoopItem(std::move(loop), std::move(block)) {}

  /// A negative libuv error code when the descriptor cannot be polled.
  int start(const Libuv& uv, uv_loop_t* loop, std::shared_ptr<OpenHandles> open, int fd) {
    auto box = Box<uv_poll_t>::make(uv, std::move(open), this);
    if (int failed = uv.uv_poll_init(loop, &box->handle, fd); failed != 0)
      return failed; // not a handle yet: the box just goes
    box_ = Box<uv_poll_t>::opened(std::move(box));
    if (int failed = uv.uv_poll_start(&box_->handle, UV_READABLE, on_ready); failed != 0) {
      Box<uv_poll_t>::close(std::exchange(box_, nullptr));
      return failed;
    }
    return 0;
  }

private:
  // A failed poll (status below zero) runs the block too: its read then meets the failure.
  static void on_ready(uv_poll_t* handle, int, int) {
    static_cast<LibuvSource*>(handle->data)->fire(false);
  }

  void release() override {
    box_->uv->uv_poll_stop(&box_->handle);
    Box<uv_poll_t>::close(std::exchange(box_, nullptr));
  }

  Box<uv_poll_t>* box_ = nullptr;
};

class LibuvRunLoop final : public MainRunLoop {
public:
  LibuvRunLoop(const Libuv& uv, uv_loop_t* loop) : uv_(uv), loop_(loop) {}

  ~LibuvRunLoop() override {
    // The async handle points here: a loop dropped unclosed closes now, so that it cannot
    // call into freed memory. Only its own thread can, and the last owner is on it.
    if (async_ != nullptr)
      close();
  }

  tl::expected<void, std::string> open() {
    auto box = Box<uv_async_t>::make(uv_, open_, this);
    if (int failed = uv_.uv_async_init(loop_, &box->handle, on_async); failed != 0)
      return tl::unexpected(std::string("cannot make the main run loop's wake-up handle: ") +
                            uv_.uv_strerror(failed));
    async_ = Box<uv_async_t>::opened(std::move(box));
    return {};
  }

private:
  // libuv merges wake-ups that come before the callback runs: each run takes the whole queue.
  static void on_async(uv_async_t* handle) {
    static_cast<LibuvRunLoop*>(handle->data)->run_posted_blocks();
  }

  void wake() override { uv_.uv_async_send(&async_->handle); }

  std::shared_ptr<MainLoopItem> make_timer(std::chrono::milliseconds interval, bool repeats,
                                           Block block) override {
    auto timer = std::make_shared<LibuvTimer>(weak_from_this(), std::move(block), repeats);
    timer->start(uv_, loop_, open_, interval);
    return timer;
  }

  tl::expected<std::shared_ptr<MainLoopItem>, int> make_source(int fd, Block block) override {
    auto source = std::make_shared<LibuvSource>(weak_from_this(), std::move(block));
    if (int failed = source->start(uv_, loop_, open_, fd); failed != 0)
      return tl::unexpected(-failed); // libuv errors are negated errno values on Unix
    return source;
  }

  void close_loop(Block closed) override {
    open_->closed = std::move(closed);
    Box<uv_async_t>::close(std::exchange(async_, nullptr));
  }

  const Libuv& uv_;
  uv_loop_t* loop_;
  std::shared_ptr<OpenHandles> open_ = std::make_shared<OpenHandles>();
  Box<uv_async_t>* async_ = nullptr;
};

} // namespace

tl::expected<std::shared_ptr<MainRunLoop>, std::string> MainRunLoop::over_libuv(uv_loop_s* loop) {
  auto uv = host_libuv();
  if (!uv)
    return tl::unexpected(uv.error());
  auto made = std::make_shared<LibuvRunLoop>(**uv, loop);
  if (auto opened = made->open(); !opened)
    return tl::unexpected(opened.error());
  return made;
}

} // namespace platform::cf
