// Bundle versions are ordered by their dot-separated components as numbers, so that 10.0.0 sorts
// above 8.0.0 and 2.10.0 above 2.4.0 (byte-wise, both would sort below 2.4.0). A component's
// number is its leading decimal digits (none: 0; too large: the largest number); missing
// components count as 0, so a bare "8" is 8.0.0 and an empty text 0.
#include "protocols.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace karabiner_virtual_hid_client {

namespace {
std::vector<std::uint64_t> components(std::string_view version) {
  std::vector<std::uint64_t> out;
  size_t at = 0;
  while (true) {
    size_t end = version.find('.', at);
    std::string_view part = version.substr(at, end == std::string_view::npos ? end : end - at);
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9')
        break;
      unsigned digit = static_cast<unsigned>(c - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        value = std::numeric_limits<std::uint64_t>::max();
        break;
      }
      value = value * 10 + digit;
    }
    out.push_back(value);
    if (end == std::string_view::npos)
      return out;
    at = end + 1;
  }
}

bool below(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y)
      return x < y;
  }
  return false;
}

constexpr std::array<std::pair<std::string_view, Protocol>, 6> kThresholds{{
    {"8.0.0", Protocol::v8},
    {"7.0.0", Protocol::v7},
    {"5.0.0", Protocol::v5},
    {"3.1.0", Protocol::v3_1},
    {"3.0.0", Protocol::v3},
    {"2.4.0", Protocol::v2_4},
}};
} // namespace

std::string_view protocol_name(Protocol protocol) {
  switch (protocol) {
  case Protocol::v2:
    return "v2";
  case Protocol::v2_4:
    return "v2_4";
  case Protocol::v3:
    return "v3";
  case Protocol::v3_1:
    return "v3_1";
  case Protocol::v5:
    return "v5";
  case Protocol::v7:
    return "v7";
  case Protocol::v8:
    return "v8";
  }
  return "?";
}

Protocol select_protocol(std::string_view bundle_version) {
  std::vector<std::uint64_t> version = components(bundle_version);
  for (const auto& [threshold, protocol] : kThresholds)
    if (!below(version, components(threshold)))
      return protocol;
  return Protocol::v2;
}

} // namespace karabiner_virtual_hid_client
