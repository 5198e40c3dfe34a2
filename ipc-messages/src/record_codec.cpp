// The readers are SAX handlers: they check each member's type and range as it is parsed and skip
// unknown members without building them, and the parser consumes nothing past the record's end,
// which lets a stream reader hand over each record as soon as its last byte has arrived.
#include "record_codec.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace internal_ipc::detail {

namespace {

using json = nlohmann::json;

class RecordReader {
public:
  explicit RecordReader(std::span<const FieldSpec> fields)
      : fields_(fields), values_(fields.size()) {}

  /// The record, once the parser has gone through it without a refusal.
  tl::expected<Record, DecodeError> take(bool parsed) {
    if (!parsed || !finished_)
      return tl::unexpected(DecodeError::Malformed);
    Record record;
    record.reserve(values_.size());
    for (auto& value : values_)
      record.push_back(std::move(*value));
    return record;
  }

  bool null() {
    return scalar([](FieldType) -> std::optional<FieldValue> { return {}; });
  }
  bool boolean(bool) { return null(); }
  bool binary(json::binary_t&) { return null(); }
  bool number_float(json::number_float_t, const json::string_t&) { return null(); }

  bool number_integer(json::number_integer_t n) {
    // The parser gives signed integers only for negative numbers.
    return scalar([n](FieldType type) -> std::optional<FieldValue> {
      if (type == FieldType::I64)
        return FieldValue(std::int64_t{n});
      return {};
    });
  }

  bool number_unsigned(json::number_unsigned_t n) {
    return scalar([n](FieldType type) -> std::optional<FieldValue> {
      if (type == FieldType::U32 && n <= std::numeric_limits<std::uint32_t>::max())
        return FieldValue(static_cast<std::uint32_t>(n));
      if (type == FieldType::I64 &&
          n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return FieldValue(static_cast<std::int64_t>(n));
      return {};
    });
  }

  bool string(json::string_t& s) {
    return scalar([&s](FieldType type) -> std::optional<FieldValue> {
      if (type == FieldType::String)
        return FieldValue(std::move(s));
      return {};
    });
  }

  bool start_object(std::size_t) { return open(Form::Object); }
  bool start_array(std::size_t) { return open(Form::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (skip_depth_ > 0)
      return true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name == name) {
        if (values_[i].has_value())
          return false; // a repeated member
        pending_ = i;
        return true;
      }
    }
    pending_ = kUnknown;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

private:
  enum class Form { None, Object, Array };
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  /// The field that the next value fills, or kUnknown for the value of an unknown member.
  std::optional<std::size_t> target() {
    if (form_ == Form::Object)
      return std::exchange(pending_, std::nullopt);
    if (form_ == Form::Array && next_element_ < fields_.size())
      return next_element_++;
    return std::nullopt;
  }

  template <class Convert> bool scalar(Convert convert) {
    if (skip_depth_ > 0)
      return true;
    std::optional<std::size_t> field = target();
    if (!field.has_value())
      return false; // a value at the top or past the last element
    if (*field == kUnknown)
      return true;
    std::optional<FieldValue> value = convert(fields_[*field].type);
    if (!value.has_value())
      return false;
    values_[*field] = std::move(value);
    return true;
  }

  bool open(Form form) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (form_ == Form::None && !finished_) {
      form_ = form;
      return true;
    }
    std::optional<std::size_t> field = target();
    if (field != kUnknown)
      return false; // no field holds a container
    skip_depth_ = 1;
    return true;
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    for (const auto& value : values_)
      if (!value.has_value())
        return false;
    form_ = Form::None;
    finished_ = true;
    return true;
  }

  std::span<const FieldSpec> fields_;
  std::vector<std::optional<FieldValue>> values_;
  Form form_ = Form::None;
  bool finished_ = false;
  std::optional<std::size_t> pending_;
  std::size_t next_element_ = 0;
  int skip_depth_ = 0;
};

} // namespace

tl::expected<std::string, EncodeError> encode_record(std::span<const FieldSpec> fields,
                                                     const Record& record) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < fields.size(); ++i)
    std::visit([&](const auto& v) { object[std::string(fields[i].name)] = v; }, record.at(i));
  try {
    return object.dump();
  } catch (const nlohmann::json::type_error&) {
    return tl::unexpected(EncodeError::InvalidUtf8);
  }
}

tl::expected<Record, DecodeError> decode_record(std::span<const FieldSpec> fields,
                                                std::string_view text) {
  RecordReader reader(fields);
  bool parsed = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                                /*strict=*/true);
  return reader.take(parsed);
}

tl::expected<Record, DecodeError> read_record(std::span<const FieldSpec> fields, std::istream& in) {
  RecordReader reader(fields);
  bool parsed = json::sax_parse(in, &reader, json::input_format_t::json, /*strict=*/false);
  return reader.take(parsed);
}

} // namespace internal_ipc::detail
