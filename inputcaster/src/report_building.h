// Building the input reports from the held keys: the modifier bits (keyboard report only), then
// the held usages into the key slots in press order.
#pragma once

#include "failure.h"

#include "karabiner_virtual_hid_client/input_reports.h"

#include <cstdint>
#include <span>
#include <tl/expected.hpp>

namespace inputcaster {

namespace kvhc = karabiner_virtual_hid_client;

/// The keyboard report for the held modifier indexes (0 to 7) and keys. Fails with "too many keys"
/// when the keys need more than the 32 slots.
tl::expected<kvhc::KeyboardInputReport, Failure>
build_keyboard_report(std::span<const std::uint8_t> modifiers, std::span<const std::uint8_t> keys);

/// The 65-byte report of one of the other pages for the held keys; "too many keys" as above.
template <typename Report>
tl::expected<Report, Failure> build_key_slot_report(std::span<const std::uint16_t> keys);

} // namespace inputcaster
