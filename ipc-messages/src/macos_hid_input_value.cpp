#include "internal_ipc/macos_hid_input_value.h"

#include "hid_input_value_fields.h"

namespace internal_ipc {

std::string to_json(const MacosHidInputValue& value) {
  // Numbers only: the encoding cannot fail.
  return *detail::encode_record(detail::kHidInputValueFields, detail::to_record(value));
}

tl::expected<MacosHidInputValue, DecodeError> decode_hid_input_value(std::string_view text) {
  return detail::decode_record(detail::kHidInputValueFields, text)
      .map(detail::hid_input_value_from);
}

} // namespace internal_ipc
