#include "internal_ipc/message_stream.h"

#include "hid_input_value_fields.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace internal_ipc {

namespace {
bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

bool MessageReadBuf::refill() {
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      failed_ = n < 0;
      return false;
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    read_end_ = buffer_.data() + n;
    return true;
  }
}

MessageReadBuf::int_type MessageReadBuf::begin_value() {
  char* p = gptr();
  for (;;) {
    while (p < read_end_ && is_json_whitespace(*p))
      ++p;
    if (p < read_end_)
      break;
    if (!refill())
      return traits_type::eof();
    p = gptr();
  }
  setg(buffer_.data(), p, p);
  scan_ = {};
  stopped_ = false;
  return traits_type::to_int_type(*p);
}

// The parser takes one byte at a time; admitting a run of them here keeps that in the get area.
MessageReadBuf::int_type MessageReadBuf::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if (stopped_ || (egptr() == read_end_ && !refill()))
    return traits_type::eof();
  char* end = admit(egptr(), read_end_);
  if (end == egptr())
    return traits_type::eof();
  setg(eback(), gptr(), end);
  return traits_type::to_int_type(*gptr());
}

namespace {

enum class ByteClass : unsigned char { Other, Digit, NumberPart, Quote, Open, Close };

// Outside strings. A sign, point or exponent belongs to the number it stands in; anything else
// ends it.
constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (char c = '0'; c <= '9'; ++c)
    classes[static_cast<unsigned char>(c)] = ByteClass::Digit;
  for (char c : {'-', '+', '.', 'e', 'E'})
    classes[static_cast<unsigned char>(c)] = ByteClass::NumberPart;
  classes['"'] = ByteClass::Quote;
  classes['{'] = classes['['] = ByteClass::Open;
  classes['}'] = classes[']'] = ByteClass::Close;
  return classes;
}();

} // namespace

char* MessageReadBuf::admit(char* from, char* to) {
  // Kept in a local while scanning: a member written in the loop would be stored at every byte,
  // since the bytes read might alias it.
  ValueScan s = scan_;
  char* const last = from + std::min(static_cast<std::size_t>(to - from), kMaxValueBytes - s.bytes);
  char* p = from;
  bool ended = false;
  while (p < last) {
    if (s.in_string) {
      // A run of the string up to its next quotation mark or backslash, and no further than one
      // byte past its bound. The byte after a backslash belongs to the run whatever it is.
      char* const run_end =
          p + std::min(static_cast<std::size_t>(last - p), kMaxStringBytes + 1 - s.string_bytes);
      char* q = p;
      if (s.escaped) {
        s.escaped = false;
        ++q;
      }
      while (q < run_end && *q != '"' && *q != '\\')
        ++q;
      s.string_bytes += static_cast<std::size_t>(q - p);
      if (s.string_bytes > kMaxStringBytes) {
        p = q - 1;
        break;
      }
      p = q;
      if (p == last)
        break;
      if (*p == '\\') {
        if (++s.string_bytes > kMaxStringBytes)
          break;
        s.escaped = true;
      } else {
        s.in_string = false;
      }
      ++p;
      continue;
    }
    const ByteClass k = kByteClasses[static_cast<unsigned char>(*p)];
    if (k == ByteClass::Digit) {
      if (++s.number_digits > kMaxNumberDigits)
        break;
    } else if (k != ByteClass::NumberPart) {
      s.number_digits = 0;
      if (k == ByteClass::Quote) {
        s.in_string = true;
        s.string_bytes = 0;
      } else if (k == ByteClass::Open) {
        ++s.depth;
      } else if (k == ByteClass::Close && --s.depth == 0) {
        ended = true;
        ++p;
        break;
      }
    }
    ++p;
  }
  s.bytes += static_cast<std::size_t>(p - from);
  scan_ = s;
  // Short of `to`: a byte passed a bound, or the value's own bound came first.
  stopped_ = ended || p != to;
  return p;
}

tl::expected<MacosHidInputValue, DecodeError> MessageStream::next_hid_input_value() {
  // Whitespace is skipped here rather than by the parser, so that a stream that ends between
  // values tells its end apart from a broken value.
  MessageReadBuf::int_type c = buf_.begin_value();
  if (c == MessageReadBuf::traits_type::eof())
    return tl::unexpected(buf_.failed() ? DecodeError::ReadFailed : DecodeError::EndOfInput);
  // A message is an object or an array. Checked here because the parser, which starts afresh at
  // every value, would pass over a byte-order mark in front of each one.
  if (c != '{' && c != '[')
    return tl::unexpected(DecodeError::Malformed);
  in_.clear();
  auto record = detail::read_record(detail::kHidInputValueFields, in_);
  if (!record.has_value() && buf_.failed())
    return tl::unexpected(DecodeError::ReadFailed);
  return record.map(detail::hid_input_value_from);
}

} // namespace internal_ipc
