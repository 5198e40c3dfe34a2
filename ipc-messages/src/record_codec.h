// The one codec under every message type: a message is a record of named fields, written as a
// compact JSON object by field name and read back from that object or from an array of the fields
// in declaration order.
#pragma once

#include "internal_ipc/message_errors.h"

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

namespace internal_ipc::detail {

enum class FieldType { U32, I64, String };

struct FieldSpec {
  std::string_view name;
  FieldType type;
};

/// A field's value; the alternative matches the field's type.
using FieldValue = std::variant<std::uint32_t, std::int64_t, std::string>;
using Record = std::vector<FieldValue>;

/// The compact object of `record`, whose values are given in the order of `fields`.
tl::expected<std::string, EncodeError> encode_record(std::span<const FieldSpec> fields,
                                                     const Record& record);

/// One record from the whole of `text`; only whitespace may follow it.
tl::expected<Record, DecodeError> decode_record(std::span<const FieldSpec> fields,
                                                std::string_view text);

/// One record from `in`, which is left just after the record's last byte.
tl::expected<Record, DecodeError> read_record(std::span<const FieldSpec> fields, std::istream& in);

} // namespace internal_ipc::detail
