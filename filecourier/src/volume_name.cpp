#include "volume_name.h"

#include "entry.h"

#include <utf8proc.h>

namespace filecourier {

namespace {

constexpr std::size_t kMaxNameBytes = 255;

bool is_dropped(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
    return true;
  for (char32_t bad : U"<>:\"/\\|?*")
    if (c == bad)
      return true;
  return false;
}

// Unicode's White_Space property, less the control characters, which are removed.
bool is_white_space(char32_t c) {
  return c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::optional<std::string> volume_top_name(std::string_view finder_name) {
  std::string name;
  bool gap = false; // white space met since the last word
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(finder_name.data());
  auto left = static_cast<utf8proc_ssize_t>(finder_name.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0)
      return std::nullopt; // Finder names are valid UTF-8; anything else has no usable name
    auto c = static_cast<char32_t>(cp);
    // Removed before the split: U+0085 is a control character before it is white space.
    bool dropped = is_dropped(c);
    if (!dropped && is_white_space(c)) {
      gap = true;
    } else if (!dropped) {
      std::string_view bytes(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
      if (name.size() + (gap && !name.empty() ? 1 : 0) + bytes.size() > kMaxNameBytes)
        break; // whole characters only, so the rest is dropped from here
      if (gap && !name.empty())
        name.push_back(' ');
      name.append(bytes);
      gap = false;
    }
    p += n;
    left -= n;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' '))
    name.pop_back();
  if (NameRules{.windows = true}.check(name))
    return std::nullopt;
  return name;
}

} // namespace filecourier
