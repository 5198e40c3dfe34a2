#include "hid_registry_wire/wire.h"

#include "platform/system/paths.h"

#include <charconv>
#include <variant>

namespace hid_registry_wire {

namespace iokit = platform::iokit;
using nlohmann::json;

namespace {
constexpr std::string_view kValuePrefix = "v ";

/// Reads the number at `p` that ends at `end` or, with `separator`, just before it; moves `p`
/// past both.
template <class T> bool read_field(const char*& p, const char* end, T& out, bool separator) {
  auto [next, ec] = std::from_chars(p, end, out);
  if (ec != std::errc())
    return false;
  if (!separator) {
    p = next;
    return next == end;
  }
  if (next == end || *next != ' ')
    return false;
  p = next + 1;
  return true;
}
} // namespace

std::string socket_path() { return platform::sim_path(kSocketName); }

std::string line_of(const json& message) {
  std::string line = message.dump();
  line.push_back(kLineEnd);
  return line;
}

json parse_line(std::string_view line) { return json::parse(line, nullptr, false); }

bool is_event(const json& message) { return message.is_object() && message.contains(key::kEvent); }

std::string value_line(const iokit::HidValue& value) {
  std::string line(kValuePrefix);
  line += std::to_string(value.element().usage_page());
  line += ' ';
  line += std::to_string(value.element().usage());
  line += ' ';
  line += std::to_string(value.integer_value());
  line.push_back(kLineEnd);
  return line;
}

bool is_value_line(std::string_view line) { return line.starts_with(kValuePrefix); }

std::optional<iokit::HidValue> parse_value_line(std::string_view line) {
  if (!is_value_line(line))
    return std::nullopt;
  const char* p = line.data() + kValuePrefix.size();
  const char* end = line.data() + line.size();
  std::uint32_t page = 0, usage = 0;
  std::int64_t integer = 0;
  if (!read_field(p, end, page, true) || !read_field(p, end, usage, true) ||
      !read_field(p, end, integer, false))
    return std::nullopt;
  return iokit::HidValue(iokit::HidElement(page, usage), integer);
}

json service_json(const iokit::Service& service) {
  return {{key::kId, service.registry_entry_id()},
          {key::kPage, service.device_usage_page()},
          {key::kUsage, service.device_usage()}};
}

std::optional<iokit::Service> service_from_json(const json& j) {
  if (!j.is_object())
    return std::nullopt;
  auto id = j.find(key::kId), page = j.find(key::kPage), usage = j.find(key::kUsage);
  if (id == j.end() || !id->is_number_unsigned() || page == j.end() ||
      !page->is_number_unsigned() || usage == j.end() || !usage->is_number_unsigned())
    return std::nullopt;
  return iokit::Service(id->get<std::uint64_t>(), page->get<std::uint32_t>(),
                        usage->get<std::uint32_t>());
}

std::vector<iokit::Service> services_in(const json& message) {
  std::vector<iokit::Service> out;
  if (!message.is_object())
    return out;
  auto list = message.find(key::kServices);
  if (list == message.end() || !list->is_array())
    return out;
  for (const json& item : *list)
    if (std::optional<iokit::Service> service = service_from_json(item))
      out.push_back(*service);
  return out;
}

json services_event(const iokit::Service& service) {
  return {{key::kEvent, kServicesEvent}, {key::kServices, json::array({service_json(service)})}};
}

json add_request(std::uint32_t page, std::uint32_t usage, bool seizable, bool openable) {
  return {{key::kOp, op::kAdd},
          {key::kPage, page},
          {key::kUsage, usage},
          {key::kSeize, seizable},
          {key::kOpen, openable}};
}

json remove_request(std::uint64_t id) { return {{key::kOp, op::kRemove}, {key::kId, id}}; }

json value_request(std::uint64_t id, const iokit::HidValue& value) {
  return {{key::kOp, op::kValue},
          {key::kId, id},
          {key::kPage, value.element().usage_page()},
          {key::kUsage, value.element().usage()},
          {key::kValue, value.integer_value()}};
}

json list_request() { return {{key::kOp, op::kList}}; }

json watch_request(std::string_view type, const iokit::MatchingDictionary& matching) {
  json entries = json::object();
  for (const auto& [name, value] : matching.entries())
    std::visit([&, &name = name](const auto& v) { entries[name] = v; }, value);
  return {{key::kOp, op::kWatch}, {key::kType, type}, {key::kMatching, std::move(entries)}};
}

json device_request(std::uint64_t id) { return {{key::kOp, op::kDevice}, {key::kId, id}}; }

json open_request(bool seize) { return {{key::kOp, op::kOpen}, {key::kSeize, seize}}; }

json close_request() { return {{key::kOp, op::kClose}}; }

bool succeeded(const json& reply) {
  auto ok = reply.is_object() ? reply.find(key::kOk) : reply.end();
  return ok != reply.end() && ok->is_boolean() && ok->get<bool>();
}

json failure(std::string_view message) { return {{key::kOk, false}, {key::kMessage, message}}; }

json open_failure(iokit::IOReturn error) { return {{key::kOk, false}, {key::kError, error}}; }

} // namespace hid_registry_wire
