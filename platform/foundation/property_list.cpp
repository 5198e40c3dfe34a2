// Property-list objects over libplist nodes: each value owns one node tree, copied deeply. libplist
// 2.2 has one integer type, which holds a signed or an unsigned 64-bit value alike; its dates count
// whole seconds and microseconds after 2001-01-01, as NSDate's reference date.
#include "platform/foundation/property_list.h"

#include "platform/system/fatal.h"
#include "platform/system/hex.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace platform::foundation {

namespace {

struct CharFree {
  void operator()(char* p) const { std::free(p); }
};
using UniqueChars = std::unique_ptr<char, CharFree>;

std::string string_of(plist_t node) {
  char* raw = nullptr;
  plist_get_string_val(node, &raw);
  UniqueChars owned(raw);
  return raw ? std::string(raw) : std::string();
}

std::string data_of(plist_t node) {
  char* raw = nullptr;
  uint64_t length = 0;
  plist_get_data_val(node, &raw, &length);
  UniqueChars owned(raw);
  return raw ? std::string(raw, length) : std::string();
}

double date_of(plist_t node) {
  int32_t sec = 0, usec = 0;
  plist_get_date_val(node, &sec, &usec);
  // Read from a binary list, a date before the reference date has its microseconds without their
  // sign (libplist 2.2): they always count away from zero, as the seconds do.
  double fraction = std::abs(static_cast<double>(usec)) / 1e6;
  return sec < 0 ? static_cast<double>(sec) - fraction : static_cast<double>(sec) + fraction;
}

// The dictionary's entries in order, each key with its (borrowed) node.
std::vector<std::pair<std::string, plist_t>> entries_of(plist_t dict) {
  std::vector<std::pair<std::string, plist_t>> entries;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(dict, &it);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(dict, it, &key, &value);
    UniqueChars owned(key);
    if (!key || !value)
      break;
    entries.emplace_back(key, value);
  }
  std::free(it);
  return entries;
}

bool equal_nodes(plist_t a, plist_t b) {
  plist_type type = plist_get_node_type(a);
  if (type != plist_get_node_type(b))
    return false;
  switch (type) {
  case PLIST_BOOLEAN: {
    uint8_t x = 0, y = 0;
    plist_get_bool_val(a, &x);
    plist_get_bool_val(b, &y);
    return (x != 0) == (y != 0);
  }
  case PLIST_UINT: {
    uint64_t x = 0, y = 0;
    plist_get_uint_val(a, &x);
    plist_get_uint_val(b, &y);
    return x == y;
  }
  case PLIST_REAL: {
    double x = 0, y = 0;
    plist_get_real_val(a, &x);
    plist_get_real_val(b, &y);
    return x == y;
  }
  case PLIST_STRING:
    return string_of(a) == string_of(b);
  case PLIST_DATA:
    return data_of(a) == data_of(b);
  case PLIST_DATE:
    return date_of(a) == date_of(b);
  case PLIST_ARRAY: {
    uint32_t n = plist_array_get_size(a);
    if (n != plist_array_get_size(b))
      return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!equal_nodes(plist_array_get_item(a, i), plist_array_get_item(b, i)))
        return false;
    return true;
  }
  case PLIST_DICT: {
    if (plist_dict_get_size(a) != plist_dict_get_size(b))
      return false;
    for (const auto& [key, value] : entries_of(a)) {
      plist_t other = plist_dict_get_item(b, key.c_str());
      if (!other || !equal_nodes(value, other))
        return false;
    }
    return true;
  }
  default:
    return false;
  }
}

nlohmann::ordered_json tagged(plist_t node) {
  using J = nlohmann::ordered_json;
  switch (plist_get_node_type(node)) {
  case PLIST_BOOLEAN: {
    uint8_t v = 0;
    plist_get_bool_val(node, &v);
    return J{{"bool", v != 0}};
  }
  case PLIST_UINT: {
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return J{{"integer", static_cast<int64_t>(v)}};
  }
  case PLIST_REAL: {
    double v = 0;
    plist_get_real_val(node, &v);
    return J{{"real", v}};
  }
  case PLIST_STRING:
    return J{{"string", string_of(node)}};
  case PLIST_DATA:
    return J{{"data", to_hex(data_of(node))}};
  case PLIST_DATE:
    return J{{"date", date_of(node)}};
  case PLIST_ARRAY: {
    J elements = J::array();
    for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
      elements.push_back(tagged(plist_array_get_item(node, i)));
    return J{{"array", std::move(elements)}};
  }
  case PLIST_DICT: {
    J entries = J::object();
    for (const auto& [key, value] : entries_of(node))
      entries[key] = tagged(value);
    return J{{"dict", std::move(entries)}};
  }
  default:
    return J{{"other", nullptr}};
  }
}

} // namespace

void PropertyList::Free::operator()(void* node) const { plist_free(node); }

PropertyList PropertyList::adopt(void* node) {
  if (!node)
    fatal("a property-list value without a node");
  return PropertyList(node);
}

PropertyList PropertyList::boolean(bool value) { return adopt(plist_new_bool(value ? 1 : 0)); }
PropertyList PropertyList::integer(std::int64_t value) {
  return adopt(plist_new_uint(static_cast<uint64_t>(value)));
}
PropertyList PropertyList::unsigned_integer(std::uint64_t value) {
  return adopt(plist_new_uint(value));
}
PropertyList PropertyList::real(double value) { return adopt(plist_new_real(value)); }
PropertyList PropertyList::string(std::string_view utf8) {
  return adopt(plist_new_string(std::string(utf8).c_str()));
}
PropertyList PropertyList::data(std::span<const std::uint8_t> bytes) {
  return adopt(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
PropertyList PropertyList::date(double seconds) {
  // libplist writes sec + usec / 1e6 and splits a date it reads toward zero: the microseconds
  // take the sign of the seconds.
  double whole = std::trunc(seconds);
  auto sec = static_cast<int32_t>(whole);
  auto usec = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
  return adopt(plist_new_date(sec, usec));
}
PropertyList PropertyList::array(std::span<const PropertyList> elements) {
  PropertyList list = adopt(plist_new_array());
  for (const PropertyList& e : elements)
    plist_array_append_item(list.node(), plist_copy(e.node()));
  return list;
}
PropertyList PropertyList::dictionary() { return adopt(plist_new_dict()); }

PropertyList::PropertyList(const PropertyList& other) : node_(plist_copy(other.node())) {}
PropertyList& PropertyList::operator=(const PropertyList& other) {
  if (this != &other)
    node_.reset(plist_copy(other.node()));
  return *this;
}
PropertyList::~PropertyList() = default;

void PropertyList::setObject(const PropertyList& value, std::string_view key) {
  if (plist_get_node_type(node()) != PLIST_DICT)
    fatal("setObject:forKey: sent to a property-list value that is no dictionary");
  plist_dict_set_item(node(), std::string(key).c_str(), plist_copy(value.node()));
}

bool PropertyList::operator==(const PropertyList& other) const {
  return equal_nodes(node(), other.node());
}

nlohmann::ordered_json PropertyList::to_tagged_json() const { return tagged(node()); }

tl::expected<PropertyList, std::string>
PropertyList::from_tagged_json(const nlohmann::ordered_json& j) {
  if (!j.is_object() || j.size() != 1)
    return tl::unexpected(std::string("a value is an object of one tagged member, not ") +
                          j.dump());
  const std::string& tag = j.begin().key();
  const nlohmann::ordered_json& v = j.begin().value();
  if (tag == "bool" && v.is_boolean())
    return boolean(v.get<bool>());
  if (tag == "integer" && v.is_number_unsigned())
    return unsigned_integer(v.get<uint64_t>());
  if (tag == "integer" && v.is_number_integer())
    return integer(v.get<int64_t>());
  if (tag == "real" && v.is_number())
    return real(v.get<double>());
  if (tag == "string" && v.is_string())
    return string(v.get<std::string>());
  if (tag == "data" && v.is_string()) {
    std::optional<std::string> bytes = from_hex(v.get<std::string>());
    if (!bytes)
      return tl::unexpected(std::string("data is written as hexadecimal digits in pairs"));
    return data(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  }
  if (tag == "date" && v.is_number()) {
    double seconds = v.get<double>();
    if (!(std::fabs(seconds) < static_cast<double>(std::numeric_limits<int32_t>::max())))
      return tl::unexpected(std::string("a date lies within 68 years of 2001"));
    return date(seconds);
  }
  if (tag == "array" && v.is_array()) {
    std::vector<PropertyList> elements;
    for (const auto& e : v) {
      auto element = from_tagged_json(e);
      if (!element)
        return element;
      elements.push_back(std::move(*element));
    }
    return array(elements);
  }
  if (tag == "dict" && v.is_object()) {
    PropertyList dict = dictionary();
    for (const auto& [key, e] : v.items()) {
      auto element = from_tagged_json(e);
      if (!element)
        return element;
      dict.setObject(*element, key);
    }
    return dict;
  }
  return tl::unexpected("unknown tagged value " + j.dump());
}

} // namespace platform::foundation
