// A reader of back-to-back JSON messages on a stream socket, taken one at a time as they arrive:
// it never waits for bytes beyond the end of the message it returns. Its memory is bounded: a
// value far larger than any message (see ValueBoundBuf) ends the stream as malformed input does.
#pragma once

#include "internal_ipc/macos_hid_input_value.h"
#include "internal_ipc/message_errors.h"

#include <array>
#include <cstddef>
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

/// The bytes of one value on their way from `source` to the parser, checked as they pass. Once the
/// value passes a bound that no message comes near, it reads as the end of the input, which the
/// parser refuses, so neither a number, nor a string, nor the whole value can grow the reader
/// without bound. The parser reads one byte at a time, so this keeps no buffer of its own.
class ValueBoundBuf : public std::streambuf {
public:
  /// More digits than any 64-bit integer has.
  static constexpr std::size_t kMaxNumberDigits = 20;
  /// Longer than any member name or string value of a message.
  static constexpr std::size_t kMaxStringBytes = 4096;
  /// Longer than any value, whitespace and unknown members included.
  static constexpr std::size_t kMaxValueBytes = 65536;

  explicit ValueBoundBuf(std::streambuf& source) : source_(source) {}
  /// The next byte begins a new value.
  void start_value();

protected:
  int_type underflow() override;
  int_type uflow() override;

private:
  /// Takes `c` into the value; false once the value has passed a bound.
  bool admit(char c);

  std::streambuf& source_;
  std::size_t value_bytes_ = 0;
  std::size_t number_digits_ = 0;
  std::size_t string_bytes_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  bool refused_ = false;
};

class MessageStream {
public:
  explicit MessageStream(int fd) : buf_(fd), value_buf_(buf_), in_(&value_buf_) {}
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;

  /// The next value of the stream, after any whitespace (space, tab, line feed, carriage return).
  /// Once this fails the stream is not to be read further.
  tl::expected<MacosHidInputValue, DecodeError> next_hid_input_value();

private:
  FdStreamBuf buf_;
  ValueBoundBuf value_buf_;
  std::istream in_;
};

} // namespace internal_ipc
