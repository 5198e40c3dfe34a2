#include "report_building.h"

#include <algorithm>

namespace inputcaster {
namespace {

// A usage already in a slot and the usage 0, which marks an empty slot, take no slot; any other
// goes into the first empty one.
template <typename Report, typename Usage>
tl::expected<void, Failure> fill_slots(Report& report, std::span<const Usage> keys) {
  std::size_t filled = 0;
  for (Usage usage : keys) {
    if (usage == 0)
      continue;
    bool placed = false;
    for (std::size_t slot = 0; slot < filled && !placed; ++slot)
      placed = report.key(slot) == usage;
    if (placed)
      continue;
    if (filled == Report::kKeySlots)
      return tl::unexpected(Failure{"too many keys"});
    report.set_key(filled++, usage);
  }
  return {};
}

} // namespace

tl::expected<kvhc::KeyboardInputReport, Failure>
build_keyboard_report(std::span<const std::uint8_t> modifiers, std::span<const std::uint8_t> keys) {
  kvhc::KeyboardInputReport report;
  std::uint8_t bits = 0;
  for (std::uint8_t index : modifiers)
    bits = static_cast<std::uint8_t>(bits | (1u << index));
  report.set_modifiers(bits);
  return fill_slots(report, keys).map([&] { return report; });
}

template <typename Report>
tl::expected<Report, Failure> build_key_slot_report(std::span<const std::uint16_t> keys) {
  Report report;
  return fill_slots(report, keys).map([&] { return report; });
}

template tl::expected<kvhc::ConsumerInputReport, Failure>
    build_key_slot_report(std::span<const std::uint16_t>);
template tl::expected<kvhc::AppleVendorKeyboardInputReport, Failure>
    build_key_slot_report(std::span<const std::uint16_t>);
template tl::expected<kvhc::AppleVendorTopCaseInputReport, Failure>
    build_key_slot_report(std::span<const std::uint16_t>);

} // namespace inputcaster
