#include "instance.h"

#include "report_building.h"

#include "hid_definitions/lib.h"

namespace inputcaster {

namespace kvhc = karabiner_virtual_hid_client;
namespace mod = hid_definitions::modifier;

namespace {

// A failed post becomes the message that the add-on throws.
tl::expected<void, Failure> posted(tl::expected<void, kvhc::Failure> result) {
  if (!result)
    return tl::unexpected(Failure{"failed to post input report: " + result.error().description});
  return {};
}

} // namespace

Instance::Instance(std::unique_ptr<kvhc::VirtualKeyboard> virtual_keyboard,
                   platform::quartz::CGDirectDisplayID display)
    : virtual_keyboard_(std::move(virtual_keyboard)), display_(display) {}

// Option with Shift, and neither Control nor Command, turns d, f, Escape and Backspace into keys
// that this Mac must not see from the peer. The release of a key that is held always passes:
// dropping it would leave that key down here.
bool Instance::modifier_filter_drops(std::uint8_t usage, bool released) const {
  namespace key = hid_definitions::key;
  if (usage != key::kD && usage != key::kF && usage != key::kEscape && usage != key::kBackspace)
    return false;
  if (released && keys_.holds(usage))
    return false;
  auto held = [this](int a, int b) {
    return modifiers_.holds(static_cast<std::uint8_t>(a)) ||
           modifiers_.holds(static_cast<std::uint8_t>(b));
  };
  return held(mod::kLeftAlt, mod::kRightAlt) && held(mod::kLeftShift, mod::kRightShift) &&
         !held(mod::kLeftControl, mod::kRightControl) && !held(mod::kLeftGui, mod::kRightGui);
}

tl::expected<void, Failure> Instance::inject_hid_keyboard_input(std::uint8_t usage, bool released) {
  if (hid_definitions::is_modifier(usage)) {
    modifiers_.update(static_cast<std::uint8_t>(usage - hid_definitions::key::kLeftControl),
                      released);
  } else {
    if (modifier_filter_drops(usage, released))
      return {};
    keys_.update(usage, released);
  }
  return build_keyboard_report(modifiers_.usages(), keys_.usages())
      .and_then([this](const kvhc::KeyboardInputReport& report) {
        return posted(virtual_keyboard_->post_keyboard_input_report(report));
      });
}

// The other pages: update the page's list, build its report, post it with its operation.
template <typename Report>
tl::expected<void, Failure> Instance::inject_key_slot_input(
    HeldKeys<std::uint16_t>& keys, std::uint16_t usage, bool released,
    tl::expected<void, kvhc::Failure> (kvhc::VirtualKeyboard::*post)(const Report&)) {
  keys.update(usage, released);
  return build_key_slot_report<Report>(keys.usages()).and_then([&](const Report& report) {
    return posted(((*virtual_keyboard_).*post)(report));
  });
}

tl::expected<void, Failure> Instance::inject_hid_consumer_input(std::uint16_t usage,
                                                                bool released) {
  return inject_key_slot_input(consumer_keys_, usage, released,
                               &kvhc::VirtualKeyboard::post_consumer_input_report);
}

tl::expected<void, Failure> Instance::inject_apple_vendor_keyboard_input(std::uint16_t usage,
                                                                         bool released) {
  return inject_key_slot_input(apple_vendor_keyboard_keys_, usage, released,
                               &kvhc::VirtualKeyboard::post_apple_vendor_keyboard_input_report);
}

tl::expected<void, Failure> Instance::inject_apple_vendor_top_case_input(std::uint16_t usage,
                                                                         bool released) {
  return inject_key_slot_input(apple_vendor_top_case_keys_, usage, released,
                               &kvhc::VirtualKeyboard::post_apple_vendor_top_case_input_report);
}

tl::expected<void, Failure> Instance::inject_windows_inputs(std::span<const WindowsInput> inputs) {
  for (const WindowsInput& input : inputs) {
    if (const auto* mouse = std::get_if<MouseInput>(&input)) {
      inject_mouse_input(*mouse);
      continue;
    }
    const auto& keyboard = std::get<KeyboardInput>(input);
    // A scan code alone, or a virtual-key code without a usage, is not injected.
    if (!keyboard.vk_code)
      continue;
    std::optional<std::uint8_t> usage = virtual_key_to_hid_usage(*keyboard.vk_code);
    if (!usage)
      continue;
    if (auto result = inject_hid_keyboard_input(*usage, keyboard.released); !result)
      return result;
  }
  return {};
}

} // namespace inputcaster
