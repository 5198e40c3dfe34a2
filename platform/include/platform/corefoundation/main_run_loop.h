// The main run loop of a JavaScript thread, which is the AppKit main thread: where AppKit-style
// work runs (a timer's block, a delegate call, a window's socket), always between JavaScript
// calls, never inside one.
//
// In a host it is the environment's own libuv loop: posted blocks arrive through one async
// handle, timers are libuv timers and descriptor sources libuv polls. None of its handles keeps
// the host alive by itself. The libuv functions are the host's own, looked up in the running
// process: nothing here links a libuv. A native test without Node makes a pumped loop instead
// and turns it on its own thread.
//
// The loop's thread is the one that made it. Blocks may be posted from any thread; timers and
// sources are scheduled, invalidated and served on the loop's thread only. Closing the loop (its
// environment ends) closes every handle and drops the blocks still queued unrun; from then on a
// post is refused and a timer or source scheduled is born invalid.
#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct uv_loop_s;

namespace platform::cf {

class MainRunLoop;

/// A timer or descriptor source on a main run loop. The loop holds it until it is invalidated,
/// a one-shot timer has fired, or the loop closes, so a scheduled timer need not be kept to fire.
class MainLoopItem : public std::enable_shared_from_this<MainLoopItem> {
public:
  using Block = std::function<void()>;

  MainLoopItem(const MainLoopItem&) = delete;
  MainLoopItem& operator=(const MainLoopItem&) = delete;
  virtual ~MainLoopItem() = default;

  /// NSTimer invalidate, CFRunLoopSourceInvalidate: the block never runs again and the loop lets
  /// the item go. On the loop's thread; invalidating twice does nothing.
  void invalidate();
  /// False once invalidated, fired (a one-shot timer) or closed with the loop.
  bool valid() const { return valid_; }

protected:
  MainLoopItem(std::weak_ptr<MainRunLoop> loop, Block block)
      : loop_(std::move(loop)), block_(std::move(block)) {}
  /// Runs the block once, on the loop's thread; a `last` run invalidates the item first. The
  /// block may invalidate its own item meanwhile.
  void fire(bool last);
  /// Stops and releases the item's handle; called once, on the loop's thread.
  virtual void release() = 0;

private:
  friend class MainRunLoop;
  /// Marks the item invalid, releases its handle and drops its block.
  void end();

  std::weak_ptr<MainRunLoop> loop_;
  Block block_; // empty while it runs
  bool valid_ = true;
};

/// A block queued to a main run loop.
class PostedBlock {
public:
  virtual ~PostedBlock() = default;
  virtual void run() = 0;
};

class MainRunLoop : public std::enable_shared_from_this<MainRunLoop> {
public:
  using Block = std::function<void()>;

  /// The loop over `loop`, the libuv loop of the calling (JavaScript) thread's environment. Fails
  /// with a description when the host lacks a libuv function or refuses a handle.
  static tl::expected<std::shared_ptr<MainRunLoop>, std::string> over_libuv(uv_loop_s* loop);

  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;
  virtual ~MainRunLoop() = default;

  /// Queues `block` (a callable `void()`, may be move-only) from any thread: it runs on the
  /// loop's thread after every block queued before it. False, and `block` dropped unrun, once the
  /// loop has closed.
  template <class F> bool post(F block) {
    struct Box final : PostedBlock {
      explicit Box(F f) : body(std::move(f)) {}
      void run() override { body(); }
      F body;
    };
    return post_block(std::make_unique<Box>(std::move(block)));
  }
  bool post_block(std::unique_ptr<PostedBlock> block);

  /// NSTimer scheduledTimerWithTimeInterval:repeats:block: on this loop: `block` runs `interval`
  /// from now and, when `repeats`, every `interval` after that. A tick that comes late is not
  /// made up for: the next one is an interval after it.
  std::shared_ptr<MainLoopItem> schedule_timer(std::chrono::milliseconds interval, bool repeats,
                                               Block block);

  /// A source for the descriptor `fd` (a socket): `block` runs whenever it can be read without
  /// blocking, or has failed. The descriptor stays the caller's, who invalidates the source before
  /// closing it; one source per descriptor. Fails with the errno value the loop gave.
  tl::expected<std::shared_ptr<MainLoopItem>, int> add_readable_source(int fd, Block block);

  /// Closes the loop: every item is invalidated, queued blocks are dropped unrun and later posts
  /// refused. A source added then fails with ECANCELED. `closed` runs once the handles are all
  /// released (on the loop's thread, perhaps in a later turn). On the loop's thread; closing again
  /// does nothing.
  void close(Block closed = {});

  bool is_closed() const;
  bool on_loop_thread() const { return std::this_thread::get_id() == thread_; }

protected:
  MainRunLoop() = default;

  /// Runs every block queued now, in order, on the loop's thread; those queued meanwhile wait for
  /// the next wake-up. Stops, dropping the rest, when a block closes the loop.
  void run_posted_blocks();

  /// The timers and sources the loop holds now, oldest first (loop's thread).
  const std::vector<std::shared_ptr<MainLoopItem>>& items() const { return items_; }
  /// Ends the process when the calling thread is not the loop's: `what` names the misuse.
  void require_loop_thread(const char* what) const;
  /// Makes the loop call `run_posted_blocks` soon; any thread, under the queue's lock.
  virtual void wake() = 0;
  virtual std::shared_ptr<MainLoopItem> make_timer(std::chrono::milliseconds interval, bool repeats,
                                                   Block block) = 0;
  virtual tl::expected<std::shared_ptr<MainLoopItem>, int> make_source(int fd, Block block) = 0;
  /// Releases what the loop itself holds; `closed` runs once every handle is gone.
  virtual void close_loop(Block closed) = 0;

private:
  friend class MainLoopItem;
  void forget(MainLoopItem& item);

  std::thread::id thread_ = std::this_thread::get_id();
  mutable std::mutex mutex_; // guards the queue and `closed_`
  std::deque<std::unique_ptr<PostedBlock>> queue_;
  bool closed_ = false;
  std::vector<std::shared_ptr<MainLoopItem>> items_; // loop's thread only
};

/// A main run loop for native tests without Node: the thread that made it turns it with `pump`.
class PumpedRunLoop : public MainRunLoop {
public:
  static std::shared_ptr<PumpedRunLoop> make();

  /// One turn: waits at most `wait` for a posted block, a due timer or a readable source, then
  /// runs what is ready. On the loop's thread.
  virtual void pump(std::chrono::milliseconds wait) = 0;
  /// Turns the loop until `done()` holds or `limit` has passed; returns `done()`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

protected:
  PumpedRunLoop() = default;
};

} // namespace platform::cf
