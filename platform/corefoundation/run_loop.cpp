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

void RunLoop::run() {
  std::vector<std::shared_ptr<RunLoopSource>> turn;
  std::vector<pollfd> fds;
  std::vector<int> source_fds;
  std::vector<std::size_t> owner; // the index in `turn` of each pollfd after the first
  for (;;) {
    turn.clear();
    {
      std::lock_guard lock(mutex_);
      if (stop_requested_) {
        stop_requested_ = false;
        return;
      }
      for (const Entry& e : sources_)
        if (e.served)
          turn.push_back(e.source);
    }
    fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
    owner.clear();
    std::vector<bool> due(turn.size(), false);
    bool any_ready = false;
    for (std::size_t i = 0; i < turn.size(); ++i) {
      source_fds.clear();
      turn[i]->descriptors(source_fds);
      for (int fd : source_fds) {
        fds.push_back(pollfd{fd, POLLIN, 0});
        owner.push_back(i);
      }
      if (turn[i]->ready())
        due[i] = any_ready = true;
    }
    int n = ::poll(fds.data(), fds.size(), any_ready ? 0 : -1);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      fatal(std::string("run loop poll failed: ") + std::strerror(errno));
    }
    if (fds[0].revents != 0) {
      std::uint64_t count;
      while (::read(wake_.get(), &count, sizeof count) < 0 && errno == EINTR) {
      }
    }
    for (std::size_t k = 1; k < fds.size(); ++k)
      if (fds[k].revents != 0)
        due[owner[k - 1]] = true;
    for (std::size_t i = 0; i < turn.size(); ++i) {
      // A source removed by the work of one before it in this turn is not served any more.
      if (due[i] && registered(turn[i].get()))
        turn[i]->perform();
      std::lock_guard lock(mutex_);
      if (stop_requested_)
        break; // the loop returns after the work that stopped it, as CFRunLoopStop says
    }
  }
}

} // namespace platform::cf
