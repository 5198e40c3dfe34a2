// The fields of `MacosHidInputValue`, in declaration order, shared by its decoder and the stream
// reader.
#pragma once

#include "internal_ipc/macos_hid_input_value.h"
#include "record_codec.h"

#include <array>

namespace internal_ipc::detail {

inline constexpr std::array<FieldSpec, 3> kHidInputValueFields{{
    {"usage_page", FieldType::U32},
    {"usage", FieldType::U32},
    {"int_value", FieldType::I64},
}};

inline Record to_record(const MacosHidInputValue& v) {
  return {v.usage_page, v.usage, v.int_value};
}

inline MacosHidInputValue hid_input_value_from(const Record& r) {
  return {std::get<std::uint32_t>(r[0]), std::get<std::uint32_t>(r[1]),
          std::get<std::int64_t>(r[2])};
}

} // namespace internal_ipc::detail
