#include "internal_ipc/message_stream.h"

#include "hid_input_value_fields.h"

#include <cerrno>
#include <unistd.h>

namespace internal_ipc {

FdStreamBuf::int_type FdStreamBuf::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      failed_ = n < 0;
      return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
  }
}

namespace {
bool is_json_whitespace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

void ValueBoundBuf::start_value() {
  value_bytes_ = number_digits_ = string_bytes_ = 0;
  in_string_ = escaped_ = refused_ = false;
}

ValueBoundBuf::int_type ValueBoundBuf::underflow() {
  return refused_ ? traits_type::eof() : source_.sgetc();
}

ValueBoundBuf::int_type ValueBoundBuf::uflow() {
  int_type c = underflow();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return c;
  if (!admit(traits_type::to_char_type(c))) {
    refused_ = true;
    return traits_type::eof();
  }
  source_.sbumpc();
  return c;
}

// Just enough of JSON's lexical rules to tell digits of a number from bytes of a string.
bool ValueBoundBuf::admit(char c) {
  if (++value_bytes_ > kMaxValueBytes)
    return false;
  if (in_string_) {
    if (!escaped_ && c == '"') {
      in_string_ = false;
      return true;
    }
    escaped_ = !escaped_ && c == '\\';
    return ++string_bytes_ <= kMaxStringBytes;
  }
  if (c >= '0' && c <= '9')
    return ++number_digits_ <= kMaxNumberDigits;
  // A sign, point or exponent belongs to the number it stands in; anything else ends it.
  if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E')
    number_digits_ = 0;
  if (c == '"') {
    in_string_ = true;
    string_bytes_ = 0;
  }
  return true;
}

tl::expected<MacosHidInputValue, DecodeError> MessageStream::next_hid_input_value() {
  // Whitespace is skipped here rather than by the parser, so that a stream that ends between
  // values tells its end apart from a broken value.
  int c = buf_.sgetc();
  while (is_json_whitespace(c)) {
    buf_.sbumpc();
    c = buf_.sgetc();
  }
  if (c == FdStreamBuf::traits_type::eof())
    return tl::unexpected(buf_.failed() ? DecodeError::ReadFailed : DecodeError::EndOfInput);
  // A message is an object or an array. Checked here because the parser, which starts afresh at
  // every value, would pass over a byte-order mark in front of each one.
  if (c != '{' && c != '[')
    return tl::unexpected(DecodeError::Malformed);
  value_buf_.start_value();
  in_.clear();
  auto record = detail::read_record(detail::kHidInputValueFields, in_);
  if (!record.has_value() && buf_.failed())
    return tl::unexpected(DecodeError::ReadFailed);
  return record.map(detail::hid_input_value_from);
}

} // namespace internal_ipc
