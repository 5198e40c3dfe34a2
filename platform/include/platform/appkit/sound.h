// NSSound: the system's named sounds. The simulated Mac has the sounds that the key `sounds` of
// sim/state.json lists (default ["Sosumi"]); `stop` and `play` are logged with the sound's name and
// return at once, as a sound that plays on by itself does.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform::appkit {

class NSSound {
public:
  /// `soundNamed:`: the system sound `name`, or none when the system has no sound of that name.
  static std::shared_ptr<NSSound> sound_named(std::string_view name);

  /// Stops the sound if it plays; true when it did.
  bool stop();
  /// Starts playing the sound and returns without waiting for its end; true when it started.
  bool play();

  const std::string& name() const { return name_; }

  explicit NSSound(std::string name) : name_(std::move(name)) {}

private:
  std::string name_;
};

} // namespace platform::appkit
