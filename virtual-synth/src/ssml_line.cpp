#include "ssml_line.h"

namespace virtual_synth {

namespace {
constexpr std::string_view kOpening = "{\"ssml\":\"";
constexpr std::string_view kClosing = "\"}\n";

// The two-character escape of `byte`, or 0 when it has none.
char short_escape(unsigned char byte) {
  switch (byte) {
  case '"':
    return '"';
  case '\\':
    return '\\';
  case 0x08:
    return 'b';
  case 0x0C:
    return 'f';
  case 0x0A:
    return 'n';
  case 0x0D:
    return 'r';
  case 0x09:
    return 't';
  default:
    return 0;
  }
}
} // namespace

std::string ssml_line(std::string_view ssml) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(kOpening.size() + ssml.size() + kClosing.size());
  line.append(kOpening);
  for (char c : ssml) {
    auto byte = static_cast<unsigned char>(c);
    if (char e = short_escape(byte); e != 0) {
      line.push_back('\\');
      line.push_back(e);
    } else if (byte < 0x20) {
      line.append("\\u00");
      line.push_back(kHex[byte >> 4]);
      line.push_back(kHex[byte & 0xF]);
    } else {
      line.push_back(c);
    }
  }
  line.append(kClosing);
  return line;
}

} // namespace virtual_synth
