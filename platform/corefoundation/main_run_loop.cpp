// What every main run loop shares whatever turns it: the queue of posted blocks, the items it
// holds, and closing.
#include "platform/corefoundation/main_run_loop.h"

#include "platform/system/fatal.h"

#include <algorithm>
#include <cerrno>

namespace platform::cf {

void MainLoopItem::end() {
  valid_ = false;
  release();
  block_ = {};
}

void MainLoopItem::invalidate() {
  if (!valid_)
    return;
  auto loop = loop_.lock();
  if (loop)
    loop->require_loop_thread("invalidating a timer or source of");
  auto keep = shared_from_this(); // the loop may hold the last reference
  end();
  if (loop)
    loop->forget(*this);
}

void MainLoopItem::fire(bool last) {
  if (!valid_)
    return;
  auto keep = shared_from_this();
  Block running = std::move(block_); // out of reach of an invalidation from within
  block_ = {};
  if (last)
    invalidate();
  running();
  if (valid_)
    block_ = std::move(running);
}

bool MainRunLoop::post_block(std::unique_ptr<PostedBlock> block) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      queue_.push_back(std::move(block));
      // Under the lock, so that `close` cannot release the wake-up handle in between.
      wake();
      return true;
    }
  }
  return false; // `block` goes here, outside the lock
}

void MainRunLoop::run_posted_blocks() {
  std::deque<std::unique_ptr<PostedBlock>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(queue_);
  }
  for (auto& block : taken) {
    if (is_closed())
      return; // the rest go unrun with `taken`
    block->run();
    block.reset(); // what the block held goes now, before the next one runs
  }
}

void MainRunLoop::require_loop_thread(const char* what) const {
  if (!on_loop_thread())
    fatal(std::string(what) + " a main run loop on a thread other than its own");
}

namespace {

// What a closed loop gives for a timer: one that never fires.
class InvalidItem final : public MainLoopItem {
public:
  InvalidItem() : MainLoopItem({}, {}) {}

private:
  void release() override {}
};

} // namespace

std::shared_ptr<MainLoopItem> MainRunLoop::schedule_timer(std::chrono::milliseconds interval,
                                                          bool repeats, Block block) {
  require_loop_thread("scheduling a timer on");
  if (is_closed()) {
    auto timer = std::make_shared<InvalidItem>();
    timer->valid_ = false;
    return timer;
  }
  return items_.emplace_back(make_timer(interval, repeats, std::move(block)));
}

tl::expected<std::shared_ptr<MainLoopItem>, int> MainRunLoop::add_readable_source(int fd,
                                                                                  Block block) {
  require_loop_thread("adding a source to");
  if (is_closed())
    return tl::unexpected(ECANCELED);
  auto source = make_source(fd, std::move(block));
  if (source)
    items_.push_back(*source);
  return source;
}

void MainRunLoop::forget(MainLoopItem& item) {
  std::erase_if(items_, [&](const auto& held) { return held.get() == &item; });
}

void MainRunLoop::close(Block closed) {
  require_loop_thread("closing");
  std::deque<std::unique_ptr<PostedBlock>> dropped;
  {
    std::lock_guard lock(mutex_);
    if (closed_)
      return;
    closed_ = true;
    dropped.swap(queue_);
  }
  dropped.clear(); // unrun, on the loop's thread
  for (auto& item : std::vector(std::move(items_)))
    item->end();
  items_.clear();
  close_loop(std::move(closed));
}

bool MainRunLoop::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool PumpedRunLoop::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return done();
    pump(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

} // namespace platform::cf
