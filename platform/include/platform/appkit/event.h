// NSEvent: one key press or mouse click, as the window system delivers it to a window.
#pragma once

#include "platform/appkit/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::appkit {

class NSWindow;

using NSEventModifierFlags = std::uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 0x20000;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 0x40000;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 0x80000;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 0x100000;
/// The device-independent flags: the four above (and Caps Lock, Function, Numeric Pad, Help).
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000;

/// NSUpArrowFunctionKey and friends: the characters function keys give.
inline constexpr char32_t NSUpArrowFunctionKey = 0xF700;
inline constexpr char32_t NSDownArrowFunctionKey = 0xF701;
inline constexpr char32_t NSLeftArrowFunctionKey = 0xF702;
inline constexpr char32_t NSRightArrowFunctionKey = 0xF703;
inline constexpr char32_t NSF2FunctionKey = 0xF705;
inline constexpr char32_t NSDeleteFunctionKey = 0xF728;

enum class NSEventType {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  KeyDown = 10,
  KeyUp = 11,
};

class NSEvent {
public:
  /// keyEventWithType:...: a key press with its virtual key code (the Carbon kVK_ codes), the
  /// modifier flags held, the characters it types and the characters ignoring modifiers (all but
  /// Shift).
  static NSEvent key_event(NSEventType type, NSEventModifierFlags flags, std::string characters,
                           std::string characters_ignoring_modifiers, std::uint16_t key_code);
  /// mouseEventWithType:...: a click at `location` in the window's coordinates; `click_count` is
  /// 2 for the second click of a double click.
  static NSEvent mouse_event(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                             NSInteger click_count);

  NSEventType type() const { return type_; }
  NSEventModifierFlags modifier_flags() const { return flags_; }
  /// UTF-8, as NSString gives it.
  const std::string& characters() const { return characters_; }
  const std::string& characters_ignoring_modifiers() const { return ignoring_; }
  std::uint16_t key_code() const { return key_code_; }
  NSPoint location_in_window() const { return location_; }
  NSInteger click_count() const { return click_count_; }
  /// The window the event was sent to; set by the window as it dispatches.
  NSWindow* window() const { return window_; }
  void set_window(NSWindow* window) { window_ = window; }

private:
  NSEventType type_ = NSEventType::KeyDown;
  NSEventModifierFlags flags_ = 0;
  std::string characters_;
  std::string ignoring_;
  std::uint16_t key_code_ = 0;
  NSPoint location_;
  NSInteger click_count_ = 0;
  NSWindow* window_ = nullptr;
};

/// The key codes (Carbon kVK_ values) the stand-in names.
namespace key_code {
inline constexpr std::uint16_t kReturn = 0x24;
inline constexpr std::uint16_t kTab = 0x30;
inline constexpr std::uint16_t kDelete = 0x33; // delete backward ("Backspace")
inline constexpr std::uint16_t kEscape = 0x35;
inline constexpr std::uint16_t kKeypadEnter = 0x4C;
inline constexpr std::uint16_t kF2 = 0x78;
inline constexpr std::uint16_t kForwardDelete = 0x75;
inline constexpr std::uint16_t kLeftArrow = 0x7B;
inline constexpr std::uint16_t kRightArrow = 0x7C;
inline constexpr std::uint16_t kDownArrow = 0x7D;
inline constexpr std::uint16_t kUpArrow = 0x7E;
} // namespace key_code

/// A key press named as a person names the key on a US keyboard: A-Z, 0-9, Return, Enter,
/// Escape, Backspace, Delete (forward delete), Up, Down, Left, Right, Tab, F2. `code` and `chars`
/// replace the key code and the characters (another keyboard layout). None for another name.
std::optional<NSEvent> key_press(std::string_view name, NSEventModifierFlags flags,
                                 std::optional<std::uint16_t> code = std::nullopt,
                                 std::optional<std::string> chars = std::nullopt);

/// The UTF-8 text of one character.
std::string utf8_of(char32_t character);

} // namespace platform::appkit
