// Lower-case hexadecimal text of bytes, as digests are listed and datagrams are shown.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

std::string to_hex(std::span<const unsigned char> bytes);

inline std::string to_hex(std::string_view bytes) {
  return to_hex(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               bytes.size()));
}

/// The value of one hexadecimal digit of either case, or -1 for a character that is no digit.
int hex_digit_value(char c);

/// The bytes that the hexadecimal `text` (either case, two digits a byte) stands for; none for an
/// odd length or a character that is no digit.
std::optional<std::string> from_hex(std::string_view text);

} // namespace platform
