#include "karabiner_virtual_hid_client/input_reports.h"

#include "platform/system/fatal.h"

namespace karabiner_virtual_hid_client {

namespace {
// Key slots are 16-bit little-endian, whatever the host's byte order.
std::uint16_t read_slot(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t slot) {
  if (slot >= 32)
    platform::fatal("input report: key slot out of range");
  std::size_t at = offset + 2 * slot;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void write_slot(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t slot,
                std::uint16_t usage) {
  if (slot >= 32)
    platform::fatal("input report: key slot out of range");
  std::size_t at = offset + 2 * slot;
  bytes[at] = static_cast<std::uint8_t>(usage & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(usage >> 8);
}

constexpr std::size_t kKeyboardSlotsAt = 3;
constexpr std::size_t kKeySlotsAt = 1;
} // namespace

KeyboardInputReport::KeyboardInputReport() { bytes_[0] = kReportId; }

std::uint8_t KeyboardInputReport::modifiers() const { return bytes_[1]; }

void KeyboardInputReport::set_modifiers(std::uint8_t bits) { bytes_[1] = bits; }

std::uint16_t KeyboardInputReport::key(std::size_t slot) const {
  return read_slot(bytes_, kKeyboardSlotsAt, slot);
}

void KeyboardInputReport::set_key(std::size_t slot, std::uint16_t usage) {
  write_slot(bytes_, kKeyboardSlotsAt, slot, usage);
}

template <std::uint8_t Id> KeySlotInputReport<Id>::KeySlotInputReport() { bytes_[0] = Id; }

template <std::uint8_t Id> std::uint16_t KeySlotInputReport<Id>::key(std::size_t slot) const {
  return read_slot(bytes_, kKeySlotsAt, slot);
}

template <std::uint8_t Id>
void KeySlotInputReport<Id>::set_key(std::size_t slot, std::uint16_t usage) {
  write_slot(bytes_, kKeySlotsAt, slot, usage);
}

template class KeySlotInputReport<2>;
template class KeySlotInputReport<3>;
template class KeySlotInputReport<4>;

} // namespace karabiner_virtual_hid_client
