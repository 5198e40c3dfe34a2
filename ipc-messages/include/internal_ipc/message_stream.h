// A reader of back-to-back JSON messages on a stream socket, taken one at a time as they arrive:
// it never waits for bytes beyond the end of the message it returns.
#pragma once

#include "internal_ipc/macos_hid_input_value.h"
#include "internal_ipc/message_errors.h"

#include <array>
#include <istream>
#include <streambuf>
#include <tl/expected.hpp>

namespace internal_ipc {

/// A read buffer over a descriptor that it does not own. A refill returns whatever the descriptor
/// has at that moment (blocking only while it has nothing).
class FdStreamBuf : public std::streambuf {
public:
  explicit FdStreamBuf(int fd) : fd_(fd) {}
  /// Whether a read of the descriptor failed (as opposed to reaching its end).
  bool failed() const { return failed_; }

protected:
  int_type underflow() override;

private:
  int fd_;
  bool failed_ = false;
  std::array<char, 4096> buffer_{};
};

class MessageStream {
public:
  explicit MessageStream(int fd) : buf_(fd), in_(&buf_) {}
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;

  /// The next value of the stream, after any whitespace (space, tab, line feed, carriage return).
  /// Once this fails the stream is not to be read further.
  tl::expected<MacosHidInputValue, DecodeError> next_hid_input_value();

private:
  FdStreamBuf buf_;
  std::istream in_;
};

} // namespace internal_ipc
