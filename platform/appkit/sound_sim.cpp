// The simulated system sounds: the names that the key `sounds` lists; playing one is a line in
// sim/log.jsonl.
#include "platform/appkit/sound.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>

namespace platform::appkit {

namespace {

bool system_has_sound(std::string_view name) {
  nlohmann::json state = sim::read_state();
  auto sounds = state.find("sounds");
  if (sounds == state.end() || !sounds->is_array())
    return name == "Sosumi";
  for (const nlohmann::json& sound : *sounds)
    if (sound.is_string() && sound.get<std::string_view>() == name)
      return true;
  return false;
}

} // namespace

std::shared_ptr<NSSound> NSSound::sound_named(std::string_view name) {
  if (!system_has_sound(name))
    return nullptr;
  return std::make_shared<NSSound>(std::string(name));
}

bool NSSound::stop() {
  sim::append_log({{"api", "NSSound.stop"}, {"name", name_}});
  return false;
}

bool NSSound::play() {
  sim::append_log({{"api", "NSSound.play"}, {"name", name_}});
  return true;
}

} // namespace platform::appkit
