// The add-on's one instance from `start` to `stop`: the driver's virtual keyboard, the keys and
// modifiers held down on it, the main display and the mouse buttons. Every inject step updates
// the held state first, then sends the complete state as one report.
#pragma once

#include "failure.h"
#include "held_keys.h"
#include "windows_input.h"

#include "karabiner_virtual_hid_client/virtual_keyboard.h"
#include "platform/quartz/display.h"

#include <cstdint>
#include <memory>
#include <span>
#include <tl/expected.hpp>

namespace inputcaster {

class Instance {
public:
  Instance(std::unique_ptr<karabiner_virtual_hid_client::VirtualKeyboard> virtual_keyboard,
           platform::quartz::CGDirectDisplayID display);

  /// The keyboard step: a modifier (0xE0 to 0xE7) or another `KeyCode` usage, pressed or
  /// released, then the keyboard report.
  tl::expected<void, Failure> inject_hid_keyboard_input(std::uint8_t usage, bool released);
  tl::expected<void, Failure> inject_hid_consumer_input(std::uint16_t usage, bool released);
  tl::expected<void, Failure> inject_apple_vendor_keyboard_input(std::uint16_t usage,
                                                                 bool released);
  tl::expected<void, Failure> inject_apple_vendor_top_case_input(std::uint16_t usage,
                                                                 bool released);

  /// The peer's events in array order; a failed keyboard post ends the run, the events before it
  /// staying injected.
  tl::expected<void, Failure> inject_windows_inputs(std::span<const WindowsInput> inputs);

  const std::vector<std::uint8_t>& keys() const { return keys_.usages(); }
  const std::vector<std::uint8_t>& modifiers() const { return modifiers_.usages(); }

private:
  bool modifier_filter_drops(std::uint8_t usage, bool released) const;
  void inject_mouse_input(const MouseInput& input);
  template <typename Report>
  tl::expected<void, Failure>
  inject_key_slot_input(HeldKeys<std::uint16_t>& keys, std::uint16_t usage, bool released,
                        tl::expected<void, karabiner_virtual_hid_client::Failure> (
                            karabiner_virtual_hid_client::VirtualKeyboard::*post)(const Report&));

  HeldKeys<std::uint8_t> keys_;
  HeldKeys<std::uint8_t> modifiers_;
  HeldKeys<std::uint16_t> consumer_keys_;
  HeldKeys<std::uint16_t> apple_vendor_keyboard_keys_;
  HeldKeys<std::uint16_t> apple_vendor_top_case_keys_;
  std::unique_ptr<karabiner_virtual_hid_client::VirtualKeyboard> virtual_keyboard_;
  platform::quartz::CGDirectDisplayID display_;
  bool left_button_ = false;
  bool right_button_ = false;
};

} // namespace inputcaster
