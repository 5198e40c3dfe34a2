// Lower-case hexadecimal text of bytes, as digests are listed and datagrams are shown.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

std::string to_hex(std::span<const unsigned char> bytes);

inline std::string to_hex(std::string_view bytes) {
  return to_hex(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               bytes.size()));
}

} // namespace platform
