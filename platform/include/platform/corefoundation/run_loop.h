// Core Foundation run loops for native threads: each thread has one, reached through
// `RunLoop::current()` (CFRunLoopGetCurrent). A loop waits on the descriptors of its sources and
// runs each source whose descriptor is ready, on the loop's own thread, until it is stopped.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/system/unique_fd.h"

namespace platform::cf {

/// The run-loop modes. This stand-in runs every loop in the default mode, which the common modes
/// include; a source added in any other mode is never served.
inline constexpr std::string_view kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";
inline constexpr std::string_view kCFRunLoopCommonModes = "kCFRunLoopCommonModes";

/// Something a run loop serves (CFRunLoopSource).
class RunLoopSource {
public:
  virtual ~RunLoopSource() = default;
  /// Appends the descriptors to wait on; asked afresh at every turn of the loop.
  virtual void descriptors(std::vector<int>& out) = 0;
  /// Whether work is ready without waiting (input already read into memory).
  virtual bool ready() { return false; }
  /// Does the work: called on the loop's thread when a descriptor is ready or `ready()` holds.
  virtual void perform() = 0;
};

class RunLoop {
public:
  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  /// The calling thread's run loop (CFRunLoopGetCurrent), made on first use.
  static std::shared_ptr<RunLoop> current();

  /// CFRunLoopAddSource; adding a source twice in one mode adds it once.
  void add_source(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);
  /// CFRunLoopRemoveSource.
  void remove_source(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);

  /// CFRunLoopRun: serves the sources on the calling thread, which must be the loop's own, until
  /// `stop`. A stop that came before makes this return at once.
  void run();
  /// CFRunLoopStop: from any thread. Ends the current `run`, or else the next one at its start.
  void stop();

private:
  struct Entry {
    std::shared_ptr<RunLoopSource> source;
    bool served;
  };
  struct Turn;
  bool registered(const RunLoopSource* source);
  /// Makes a waiting loop take another turn.
  void wake_up();

  // The steps of one turn of `run`, in the order they happen.
  /// The sources served now, taken afresh; false instead when a stop is pending, which it uses up.
  bool take_served_sources(Turn& turn);
  /// The descriptors to wait on, and the sources with work ready already.
  void gather_descriptors(Turn& turn) const;
  /// Waits until a descriptor is ready; only looks when a source has work ready. False when a
  /// signal interrupted the wait.
  static bool wait_for_work(Turn& turn);
  /// Clears the wake-up descriptor when it woke the wait.
  void take_wake_ups(const Turn& turn);
  /// Marks due the sources whose descriptors the wait found ready.
  static void mark_sources_with_ready_descriptors(Turn& turn);
  /// Performs each source that is due, in order, until the loop is stopped.
  void perform_due_sources(const Turn& turn);

  UniqueFd wake_;
  std::mutex mutex_;
  std::vector<Entry> sources_;
  bool stop_requested_ = false;
};

using RunLoopRef = std::shared_ptr<RunLoop>;

} // namespace platform::cf
