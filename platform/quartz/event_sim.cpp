// The simulated window server takes a posted mouse event by writing it to sim/log.jsonl, with the
// position exactly as posted, so that a test reads back where the pointer went.
#include "platform/quartz/event.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>

namespace platform::quartz {

CGError CGPostMouseEvent(CGPoint position, bool update_position, CGButtonCount button_count,
                         std::initializer_list<bool> button_down) {
  if (button_count == 0 || button_count > 32 || button_count != button_down.size())
    return kCGErrorIllegalArgument;
  nlohmann::json buttons = nlohmann::json::array();
  for (bool down : button_down)
    buttons.push_back(down);
  sim::append_log({{"api", "CGPostMouseEvent"},
                   {"x", position.x},
                   {"y", position.y},
                   {"updatePosition", update_position},
                   {"buttons", std::move(buttons)}});
  return kCGErrorSuccess;
}

} // namespace platform::quartz
