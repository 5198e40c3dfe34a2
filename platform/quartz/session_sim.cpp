#include "platform/quartz/session.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>

namespace platform::quartz {

std::optional<CGSessionDictionary> CGSessionCopyCurrentDictionary() {
  nlohmann::json state = sim::read_state();
  auto session = state.find("session");
  if (session == state.end())
    return CGSessionDictionary({});
  if (!session->is_object())
    return std::nullopt;
  std::set<std::string, std::less<>> keys;
  for (const auto& [key, value] : session->items())
    keys.insert(key);
  return CGSessionDictionary(std::move(keys));
}

} // namespace platform::quartz
