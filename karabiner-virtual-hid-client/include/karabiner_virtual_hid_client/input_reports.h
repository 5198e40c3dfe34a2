// The four input reports of the driver's virtual keyboard. Each is a fixed-size byte record that
// every protocol copies unchanged into its requests; key slots are 16-bit little-endian usages and
// the value 0 marks an empty slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace karabiner_virtual_hid_client {

/// Report id 1, 67 bytes: the id, the modifier bits (bit n while usage 0xE0 + n is held, as in
/// the USB HID boot report), a reserved 0 byte, then 32 keyboard-page key slots.
class KeyboardInputReport {
public:
  static constexpr std::uint8_t kReportId = 1;
  static constexpr std::size_t kSize = 67;
  static constexpr std::size_t kKeySlots = 32;

  /// A report with no key and no modifier held: the id, then 66 zero bytes.
  KeyboardInputReport();

  std::uint8_t modifiers() const;
  void set_modifiers(std::uint8_t bits);
  /// The usage in `slot` (0 to 31); 0 when the slot is empty.
  std::uint16_t key(std::size_t slot) const;
  void set_key(std::size_t slot, std::uint16_t usage);

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

private:
  std::array<std::uint8_t, kSize> bytes_{};
};

/// A 65-byte report of id `Id`: the id, then 32 key slots of one usage page.
template <std::uint8_t Id> class KeySlotInputReport {
public:
  static constexpr std::uint8_t kReportId = Id;
  static constexpr std::size_t kSize = 65;
  static constexpr std::size_t kKeySlots = 32;

  /// A report with no key held: the id, then 64 zero bytes.
  KeySlotInputReport();

  /// The usage in `slot` (0 to 31); 0 when the slot is empty.
  std::uint16_t key(std::size_t slot) const;
  void set_key(std::size_t slot, std::uint16_t usage);

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

private:
  std::array<std::uint8_t, kSize> bytes_{};
};

/// Consumer page usages (volume, play, ...).
using ConsumerInputReport = KeySlotInputReport<2>;
/// Apple vendor top-case usages. Its id is 3, below the keyboard report's 4.
using AppleVendorTopCaseInputReport = KeySlotInputReport<3>;
/// Apple vendor keyboard usages.
using AppleVendorKeyboardInputReport = KeySlotInputReport<4>;

extern template class KeySlotInputReport<2>;
extern template class KeySlotInputReport<3>;
extern template class KeySlotInputReport<4>;

} // namespace karabiner_virtual_hid_client
