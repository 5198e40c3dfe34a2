// The main run loop of a native test: the thread that made it turns it with `pump`, which waits
// with poll(2) on a wake-up eventfd and the sources' descriptors, bounded by the next timer.
#include "platform/corefoundation/main_run_loop.h"

#include "platform/system/fatal.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::cf {

namespace {

using Clock = std::chrono::steady_clock;

class PumpedItem final : public MainLoopItem {
public:
  PumpedItem(std::weak_ptr<MainRunLoop> loop, Block block, int fd,
             std::chrono::milliseconds interval, bool repeats)
      : MainLoopItem(std::move(loop), std::move(block)), fd(fd), interval(interval),
        repeats(repeats), due(Clock::now() + interval) {}

  void run() {
    if (fd < 0 && repeats)
      due = Clock::now() + interval; // from this tick, not the missed ones
    fire(fd < 0 && !repeats);
  }

  const int fd; ///< a source's descriptor, or -1 for a timer
  const std::chrono::milliseconds interval;
  const bool repeats;
  Clock::time_point due;

private:
  void release() override {}
};

class Pumped final : public PumpedRunLoop {
public:
  Pumped() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!wake_fd_)
      fatal(std::string("cannot make a pumped run loop's wake-up descriptor: ") +
            std::strerror(errno));
  }

  void pump(std::chrono::milliseconds wait) override {
    require_loop_thread("pumping");
    // A copy, since a block may add or end items; every item of this loop is a PumpedItem.
    std::vector<std::shared_ptr<PumpedItem>> items;
    for (const auto& item : this->items())
      items.push_back(std::static_pointer_cast<PumpedItem>(item));
    std::vector<pollfd> fds{{.fd = wake_fd_.get(), .events = POLLIN, .revents = 0}};
    auto deadline = Clock::now() + wait;
    for (const auto& item : items) {
      if (item->fd >= 0)
        fds.push_back({.fd = item->fd, .events = POLLIN, .revents = 0});
      else
        deadline = std::min(deadline, item->due);
    }
    auto timeout = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (::poll(fds.data(), fds.size(),
               static_cast<int>(std::max<std::int64_t>(timeout.count(), 0))) < 0)
      return; // interrupted: the caller turns again
    if (fds[0].revents != 0) {
      std::uint64_t count = 0;
      while (::read(wake_fd_.get(), &count, sizeof count) < 0 && errno == EINTR) {
      }
      run_posted_blocks();
    }
    auto now = Clock::now();
    std::size_t polled = 1;
    for (const auto& item : items) {
      bool ready = item->fd >= 0 ? fds[polled++].revents != 0 : item->due <= now;
      if (ready && !is_closed())
        item->run();
    }
  }

private:
  void wake() override {
    std::uint64_t one = 1;
    while (::write(wake_fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  std::shared_ptr<MainLoopItem> make_timer(std::chrono::milliseconds interval, bool repeats,
                                           Block block) override {
    return std::make_shared<PumpedItem>(weak_from_this(), std::move(block), -1, interval, repeats);
  }

  tl::expected<std::shared_ptr<MainLoopItem>, int> make_source(int fd, Block block) override {
    if (fd < 0)
      return tl::unexpected(EBADF);
    return std::make_shared<PumpedItem>(weak_from_this(), std::move(block), fd,
                                        std::chrono::milliseconds(0), false);
  }

  void close_loop(Block closed) override {
    if (closed)
      closed();
  }

  UniqueFd wake_fd_;
};

} // namespace

std::shared_ptr<PumpedRunLoop> PumpedRunLoop::make() { return std::make_shared<Pumped>(); }

} // namespace platform::cf
