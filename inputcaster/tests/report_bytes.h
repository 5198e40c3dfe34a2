// The bytes that the tests expect of a keyboard report.
#pragma once

#include <cstdint>
#include <vector>

namespace inputcaster::testing {

/// Id 1, `modifiers`, a reserved 0, then `slots` as little-endian usages and empty slots.
inline std::vector<std::uint8_t> keyboard_bytes(std::uint8_t modifiers,
                                                std::vector<std::uint16_t> slots) {
  std::vector<std::uint8_t> out(67, 0);
  out[0] = 1;
  out[1] = modifiers;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    out[3 + 2 * i] = static_cast<std::uint8_t>(slots[i]);
    out[4 + 2 * i] = static_cast<std::uint8_t>(slots[i] >> 8);
  }
  return out;
}

} // namespace inputcaster::testing
