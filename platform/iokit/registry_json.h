// The JSON forms of services and matching dictionaries on the simulated registry's connection.
#pragma once

#include "platform/iokit/service.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace platform::iokit::sim {

inline nlohmann::json matching_json(const MatchingDictionary& matching) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : matching.entries())
    std::visit([&, &key = key](const auto& v) { out[key] = v; }, value);
  return out;
}

/// A service as the registry describes it: {"id":N,"page":P,"usage":U}.
inline std::optional<Service> service_from_json(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_number_unsigned() ||
      !j.contains("page") || !j["page"].is_number_unsigned() || !j.contains("usage") ||
      !j["usage"].is_number_unsigned())
    return std::nullopt;
  return Service(j["id"].get<std::uint64_t>(), j["page"].get<std::uint32_t>(),
                 j["usage"].get<std::uint32_t>());
}

} // namespace platform::iokit::sim
