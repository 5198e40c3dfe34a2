// The loop polls an eventfd (for `stop`) beside its sources' descriptors; sources are taken from
// the list afresh at every turn, so a source's work may add or remove sources, this one included.
#include "platform/corefoundation/run_loop.h"

#include "platform/system/fatal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>

namespace platform::cf {

RunLoop::RunLoop() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wake_)
    fatal(std::string("cannot make a run loop's wake-up descriptor: ") + std::strerror(errno));
}

std::shared_ptr<RunLoop> RunLoop::current() {
  thread_local std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  return loop;
}

void RunLoop::add_source(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  std::lock_guard lock(mutex_);
  bool served = mode == kCFRunLoopCommonModes || mode == kCFRunLoopDefaultMode;
  for (const Entry& e : sources_)
    if (e.source == source && e.served == served)
      return;
  sources_.push_back({source, served});
  wake_up(); // a loop waiting elsewhere starts waiting on the new source too
}

void RunLoop::remove_source(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  std::lock_guard lock(mutex_);
  bool served = mode == kCFRunLoopCommonModes || mode == kCFRunLoopDefaultMode;
  std::erase_if(sources_, [&](const Entry& e) { return e.source == source && e.served == served; });
  wake_up();
}

bool RunLoop::registered(const RunLoopSource* source) {
  std::lock_guard lock(mutex_);
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](const Entry& e) { return e.served && e.source.get() == source; });
}

void RunLoop::wake_up() {
  std::uint64_t one = 1;
  while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
  }
  wake_up();
}

/// What one turn of `run` serves and waits on. Kept from turn to turn, so that a loop that runs for
/// long allocates only when it has more sources than ever before.
struct RunLoop::Turn {
  std::vector<std::shared_ptr<RunLoopSource>> sources;
  std::vector<pollfd> fds;        ///< the wake-up descriptor first, then the sources' descriptors
  std::vector<std::size_t> owner; ///< the index in `sources` of each pollfd after the first
  std::vector<bool> due;          ///< per source: whether it is performed this turn
  bool any_ready = false;         ///< whether a source has work ready without waiting
  std::vector<int> scratch;
};

void RunLoop::run() {
  Turn turn;
  while (take_served_sources(turn)) {
    gather_descriptors(turn);
    if (!wait_for_work(turn))
      continue; // interrupted: the next turn takes the sources afresh
    take_wake_ups(turn);
    mark_sources_with_ready_descriptors(turn);
    perform_due_sources(turn);
  }
}

bool RunLoop::take_served_sources(Turn& turn) {
  turn.sources.clear();
  std::lock_guard lock(mutex_);
  if (stop_requested_) {
    stop_requested_ = false;
    return false;
  }
  for (const Entry& e : sources_)
    if (e.served)
      turn.sources.push_back(e.source);
  return true;
}

void RunLoop::gather_descriptors(Turn& turn) const {
  turn.fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
  turn.owner.clear();
  turn.due.assign(turn.sources.size(), false);
  turn.any_ready = false;
  for (std::size_t i = 0; i < turn.sources.size(); ++i) {
    turn.scratch.clear();
    turn.sources[i]->descriptors(turn.scratch);
    for (int fd : turn.scratch) {
      turn.fds.push_back(pollfd{fd, POLLIN, 0});
      turn.owner.push_back(i);
    }
    if (turn.sources[i]->ready())
      turn.due[i] = turn.any_ready = true;
  }
}

bool RunLoop::wait_for_work(Turn& turn) {
  if (::poll(turn.fds.data(), turn.fds.size(), turn.any_ready ? 0 : -1) >= 0)
    return true;
  if (errno != EINTR)
    fatal(std::string("run loop poll failed: ") + std::strerror(errno));
  return false;
}

void RunLoop::take_wake_ups(const Turn& turn) {
  if (turn.fds[0].revents == 0)
    return;
  std::uint64_t count;
  while (::read(wake_.get(), &count, sizeof count) < 0 && errno == EINTR) {
  }
}

void RunLoop::mark_sources_with_ready_descriptors(Turn& turn) {
  for (std::size_t k = 1; k < turn.fds.size(); ++k)
    if (turn.fds[k].revents != 0)
      turn.due[turn.owner[k - 1]] = true;
}

void RunLoop::perform_due_sources(const Turn& turn) {
  for (std::size_t i = 0; i < turn.sources.size(); ++i) {
    // A source removed by the work of one before it in this turn is not served any more.
    if (turn.due[i] && registered(turn.sources[i].get()))
      turn.sources[i]->perform();
    std::lock_guard lock(mutex_);
    if (stop_requested_)
      return; // the loop returns after the work that stopped it, as CFRunLoopStop says
  }
}

} // namespace platform::cf
