#include "platform/foundation/text.h"

#include <cstdint>

namespace platform::foundation {

namespace {

// The length of the well-formed sequence at the start of `s`, or the negated length of the
// ill-formed prefix to replace (Unicode's "maximal subpart" rule).
long sequence_at(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t b0 = byte(0);
  if (b0 < 0x80)
    return 1;
  int need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0)
      lo = 0xA0;
    if (b0 == 0xED)
      hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0)
      lo = 0x90;
    if (b0 == 0xF4)
      hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    if (static_cast<size_t>(i) >= s.size())
      return -i;
    std::uint8_t b = byte(static_cast<size_t>(i));
    if (b < lo || b > hi)
      return -i;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = sequence_at(bytes);
    if (n < 0)
      return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    long n = sequence_at(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, static_cast<size_t>(n)));
    } else {
      out.append("\xEF\xBF\xBD");
      n = -n;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return out;
}

} // namespace platform::foundation
