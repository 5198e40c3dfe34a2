// The value sets, written as inclusive ranges in the order of their usages.
#include "hid_definitions/lib.h"

#include <algorithm>
#include <span>

namespace hid_definitions {
namespace {

struct Range {
  std::uint16_t first;
  std::uint16_t last;
};

bool in_ranges(std::span<const Range> ranges, std::uint16_t usage) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [usage](const Range& r) { return usage >= r.first && usage <= r.last; });
}

constexpr Range kKeyCodes[] = {{0x00, 0xA4}, {0xE0, 0xE7}};

constexpr Range kConsumerCodes[] = {
    {0x01, 0x01},   {0x30, 0x30},   {0x40, 0x48},   {0x60, 0x70},   {0xB3, 0xB6},   {0xB8, 0xB8},
    {0xCD, 0xCD},   {0xCF, 0xCF},   {0xE2, 0xE2},   {0xE9, 0xEA},   {0x184, 0x1BA}, {0x1BC, 0x1CB},
    {0x223, 0x225}, {0x227, 0x227}, {0x22A, 0x22A}, {0x238, 0x238},
};

constexpr Range kAppleVendorKeyboardCodes[] = {
    {0x01, 0x04}, {0x0A, 0x0C}, {0x10, 0x10}, {0x11, 0x11}, {0x20, 0x21}, {0x30, 0x30},
};

constexpr Range kAppleVendorTopCaseCodes[] = {{0x03, 0x09}};

} // namespace

bool is_key_code(std::uint8_t usage) { return in_ranges(kKeyCodes, usage); }

bool is_consumer_code(std::uint16_t usage) { return in_ranges(kConsumerCodes, usage); }

bool is_apple_vendor_keyboard_code(std::uint16_t usage) {
  return in_ranges(kAppleVendorKeyboardCodes, usage);
}

bool is_apple_vendor_top_case_code(std::uint16_t usage) {
  return in_ranges(kAppleVendorTopCaseCodes, usage);
}

} // namespace hid_definitions
