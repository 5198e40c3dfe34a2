// A reader of back-to-back JSON messages on a stream socket, taken one at a time as they arrive:
// it never waits for bytes beyond the end of the message it returns. Its memory is bounded: a
// value far larger than any message (see MessageReadBuf) ends the stream as malformed input does.
#pragma once

#include "internal_ipc/macos_hid_input_value.h"
#include "internal_ipc/message_errors.h"

#include <array>
#include <cstddef>
#include <istream>
#include <streambuf>
#include <tl/expected.hpp>

namespace internal_ipc {

/// The read buffer of a message stream, over a descriptor that it does not own. A refill returns
/// whatever the descriptor has at that moment (blocking only while it has nothing). The parser
/// gets the bytes of one value only while the value stays within bounds that no message comes
/// near; past them, as past the value's end, the input reads as ended, which the parser refuses
/// within a value, so neither a number, nor a string, nor the whole value can grow the reader
/// without bound.
class MessageReadBuf : public std::streambuf {
public:
  /// More digits than any 64-bit integer has.
  static constexpr std::size_t kMaxNumberDigits = 20;
  /// Longer than any member name or string value of a message.
  static constexpr std::size_t kMaxStringBytes = 4096;
  /// Longer than any value, whitespace and unknown members included.
  static constexpr std::size_t kMaxValueBytes = 65536;

  explicit MessageReadBuf(int fd) : fd_(fd) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
  }

  /// Skips whitespace (space, tab, line feed, carriage return), as much as there is, and starts a
  /// new value's bounds at the first byte after it, which it returns without taking it (eof at the
  /// end of the input).
  int_type begin_value();
  /// Whether a read of the descriptor failed (as opposed to reaching its end).
  bool failed() const { return failed_; }

protected:
  int_type underflow() override;

private:
  /// How far the current value has come, in the terms of its bounds.
  struct ValueScan {
    std::size_t bytes = 0;
    std::size_t number_digits = 0;
    std::size_t string_bytes = 0;
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
  };

  /// Reads what the descriptor has into the buffer, once everything before has been taken.
  bool refill();
  /// Admits the bytes from `from` up to `to` into the value, as far as they stay within bounds and
  /// the value has not ended; returns the end of what it admitted. Just enough of JSON's lexical
  /// rules to tell digits of a number from bytes of a string, and to see where the value's
  /// outermost bracket closes.
  char* admit(char* from, char* to);

  int fd_;
  bool failed_ = false;
  std::array<char, 4096> buffer_{};
  /// The end of the bytes read; the parser's get area ends at the first byte not yet admitted.
  char* read_end_ = buffer_.data();
  ValueScan scan_;
  /// Nothing more of this value goes to the parser: it has ended or passed a bound.
  bool stopped_ = false;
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
  MessageReadBuf buf_;
  std::istream in_;
};

} // namespace internal_ipc
