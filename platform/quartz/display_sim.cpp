// The simulated displays: the "displays" key of sim/state.json, an array of
// {"id","x","y","width","height"} objects whose first is the main display. A missing or
// malformed key means the one default display.
#include "platform/quartz/display.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace platform::quartz {
namespace {

struct Display {
  CGDirectDisplayID id;
  CGRect bounds;
};

const Display kDefaultDisplay{1, {{0, 0}, {1440, 900}}};

std::optional<Display> parse_display(const nlohmann::json& entry) {
  if (!entry.is_object())
    return std::nullopt;
  for (const char* key : {"id", "x", "y", "width", "height"})
    if (!entry.contains(key) || !entry[key].is_number())
      return std::nullopt;
  if (!entry["id"].is_number_unsigned() || entry["id"].get<std::uint64_t>() > UINT32_MAX)
    return std::nullopt;
  return Display{entry["id"].get<CGDirectDisplayID>(),
                 {{entry["x"].get<double>(), entry["y"].get<double>()},
                  {entry["width"].get<double>(), entry["height"].get<double>()}}};
}

std::vector<Display> displays() {
  nlohmann::json state = sim::read_state();
  auto it = state.find("displays");
  if (it == state.end() || !it->is_array())
    return {kDefaultDisplay};
  std::vector<Display> out;
  for (const nlohmann::json& entry : *it) {
    std::optional<Display> display = parse_display(entry);
    if (!display)
      return {kDefaultDisplay};
    out.push_back(*display);
  }
  return out;
}

} // namespace

CGDirectDisplayID CGMainDisplayID() {
  std::vector<Display> all = displays();
  // No display attached: the null display.
  return all.empty() ? 0 : all.front().id;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
  for (const Display& d : displays())
    if (d.id == display)
      return d.bounds;
  return {};
}

} // namespace platform::quartz
