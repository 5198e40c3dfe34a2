// The signals that would end the requester, held back while its reply socket's file exists, so
// that none of them can end it with the file left in the temporary directory: each one that comes
// meanwhile is handed to the requester to end its wait instead.
#pragma once

#include "platform/system/unique_fd.h"

#include <string>
#include <tl/expected.hpp>

namespace patchporter {

class HeldSignals {
public:
  /// Holds back every signal whose default action ends the process, apart from those that cannot
  /// be caught and the faults (SIGSEGV, ...), which end the process as soon as they are raised:
  /// those, and an abort, remove the file named by `remove_on_fault` first. The error is a
  /// description of the failure; nothing is held back then.
  static tl::expected<HeldSignals, std::string> hold();

  HeldSignals(HeldSignals&& other) noexcept = default;
  HeldSignals& operator=(HeldSignals&&) = delete;
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { release(); }

  /// The file that a fault removes before it ends the process: a path that fits a socket address.
  void remove_on_fault(const std::string& path);

  /// Readable once a held-back signal has come.
  int fd() const { return fd_.get(); }

  /// Takes every held-back signal that has come and returns the first, or 0 when none has.
  int take();

  /// Lets the signals act again: one that has come and was not taken acts now.
  void release();

private:
  explicit HeldSignals(platform::UniqueFd fd) : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
};

} // namespace patchporter
