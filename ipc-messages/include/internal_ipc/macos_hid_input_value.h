// One HID input value of a keyboard, as the keyboard grabber streams it to its client.
#pragma once

#include "internal_ipc/message_errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace internal_ipc {

struct MacosHidInputValue {
  std::uint32_t usage_page = 0;
  std::uint32_t usage = 0;
  std::int64_t int_value = 0;

  friend bool operator==(const MacosHidInputValue&, const MacosHidInputValue&) = default;
};

/// The compact JSON object `{"usage_page":P,"usage":U,"int_value":I}`, members in this order.
std::string to_json(const MacosHidInputValue& value);

/// Reads one value from the whole of `text`: the object (members in any order, unknown members
/// skipped) or the array `[P,U,I]`, with whitespace around and inside it.
tl::expected<MacosHidInputValue, DecodeError> decode_hid_input_value(std::string_view text);

} // namespace internal_ipc
