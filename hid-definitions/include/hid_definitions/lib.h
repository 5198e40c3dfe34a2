// The HID usage pages that the keyboard matching and the key values name, the usages that the input
// add-on accepts from the peer, one value set per usage page, and the keyboard-page usages that its
// key handling names. A usage outside its set is ignored.
#pragma once

#include <cstdint>

namespace hid_definitions {

/// HID usage pages, as a device's matching dictionary and its input values name them.
namespace usage_page {
inline constexpr std::uint32_t kGenericDesktop = 0x01;
inline constexpr std::uint32_t kKeyboard = 0x07;
inline constexpr std::uint32_t kConsumer = 0x0C;
inline constexpr std::uint32_t kAppleVendorTopCase = 0xFF;
inline constexpr std::uint32_t kAppleVendorKeyboard = 0xFF01;
} // namespace usage_page

/// Generic-desktop-page usages.
namespace generic_desktop {
inline constexpr std::uint32_t kKeyboard = 0x06;
} // namespace generic_desktop

/// Keyboard-page usages: 0x00 to 0xA4 and the eight modifiers 0xE0 to 0xE7.
bool is_key_code(std::uint8_t usage);
/// The 115 consumer-page usages.
bool is_consumer_code(std::uint16_t usage);
/// The 12 Apple vendor keyboard-page usages.
bool is_apple_vendor_keyboard_code(std::uint16_t usage);
/// The 7 Apple vendor top-case usages.
bool is_apple_vendor_top_case_code(std::uint16_t usage);

/// Keyboard-page usages named by the key handling.
namespace key {
inline constexpr std::uint8_t kD = 0x07;
inline constexpr std::uint8_t kF = 0x09;
inline constexpr std::uint8_t kEscape = 0x29;
inline constexpr std::uint8_t kBackspace = 0x2A;
/// The first modifier (left control); modifier n is kLeftControl + n.
inline constexpr std::uint8_t kLeftControl = 0xE0;
inline constexpr std::uint8_t kRightGui = 0xE7;
} // namespace key

/// Indexes of the modifiers (usage minus 0xE0), which are also their bits in a keyboard report.
namespace modifier {
inline constexpr int kLeftControl = 0;
inline constexpr int kLeftShift = 1;
inline constexpr int kLeftAlt = 2;
inline constexpr int kLeftGui = 3;
inline constexpr int kRightControl = 4;
inline constexpr int kRightShift = 5;
inline constexpr int kRightAlt = 6;
inline constexpr int kRightGui = 7;
} // namespace modifier

/// Whether `usage` is one of the eight modifiers.
constexpr bool is_modifier(std::uint8_t usage) {
  return usage >= key::kLeftControl && usage <= key::kRightGui;
}

} // namespace hid_definitions
