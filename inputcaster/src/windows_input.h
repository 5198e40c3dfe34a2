// The peer's keyboard and mouse events in Windows terms, as `injectWindowsInputs` reads them from
// its array before it injects anything.
#pragma once

#include "platform/quartz/display.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace inputcaster {

struct MousePosition {
  std::int32_t x = 0; // 0 to 65535 across the main display
  std::int32_t y = 0;
};

struct MouseInput {
  std::optional<MousePosition> position;
  std::optional<std::int32_t> wheel; // read and checked, never posted
  std::optional<bool> left;
  std::optional<bool> right;
};

/// A virtual-key code, a scan code, or both: never neither.
struct KeyboardInput {
  std::optional<std::uint16_t> vk_code;
  std::optional<std::uint16_t> scan_code; // plays no part in the injection
  bool extended = false;                  // read, not used
  bool released = false;
};

using WindowsInput = std::variant<MouseInput, KeyboardInput>;

/// The keyboard-page usage of a Windows virtual-key code, or none for a code without one.
std::optional<std::uint8_t> virtual_key_to_hid_usage(std::uint16_t vk_code);

/// Where a position of the 0 to 65535 space lands on a display with `bounds`.
platform::quartz::CGPoint scale_to_display(MousePosition position,
                                           const platform::quartz::CGRect& bounds);

} // namespace inputcaster
