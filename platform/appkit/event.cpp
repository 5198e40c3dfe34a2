// Key and mouse events, and key presses named as a person names the keys of a US keyboard.
#include "platform/appkit/event.h"

#include <array>
#include <cctype>

namespace platform::appkit {

NSEvent NSEvent::key_event(NSEventType type, NSEventModifierFlags flags, std::string characters,
                           std::string characters_ignoring_modifiers, std::uint16_t key_code) {
  NSEvent e;
  e.type_ = type;
  e.flags_ = flags;
  e.characters_ = std::move(characters);
  e.ignoring_ = std::move(characters_ignoring_modifiers);
  e.key_code_ = key_code;
  return e;
}

NSEvent NSEvent::mouse_event(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                             NSInteger click_count) {
  NSEvent e;
  e.type_ = type;
  e.location_ = location;
  e.flags_ = flags;
  e.click_count_ = click_count;
  return e;
}

std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

namespace {

struct NamedKey {
  std::string_view name;
  std::uint16_t code;
  char32_t character;
};

// kVK_ANSI_A to kVK_ANSI_Z and kVK_ANSI_0 to kVK_ANSI_9: the codes of the keys' positions.
constexpr std::array<std::uint16_t, 26> kLetterCodes = {
    0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
    0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};
constexpr std::array<std::uint16_t, 10> kDigitCodes = {0x1D, 0x12, 0x13, 0x14, 0x15,
                                                       0x17, 0x16, 0x1A, 0x1C, 0x19};
// What Shift gives on the digit keys of a US keyboard.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

constexpr std::array<NamedKey, 11> kNamedKeys = {{
    {.name = "Return", .code = key_code::kReturn, .character = U'\r'},
    {.name = "Enter", .code = key_code::kKeypadEnter, .character = 0x03},
    {.name = "Escape", .code = key_code::kEscape, .character = 0x1B},
    {.name = "Backspace", .code = key_code::kDelete, .character = 0x7F},
    {.name = "Delete", .code = key_code::kForwardDelete, .character = NSDeleteFunctionKey},
    {.name = "Up", .code = key_code::kUpArrow, .character = NSUpArrowFunctionKey},
    {.name = "Down", .code = key_code::kDownArrow, .character = NSDownArrowFunctionKey},
    {.name = "Left", .code = key_code::kLeftArrow, .character = NSLeftArrowFunctionKey},
    {.name = "Right", .code = key_code::kRightArrow, .character = NSRightArrowFunctionKey},
    {.name = "Tab", .code = key_code::kTab, .character = U'\t'},
    {.name = "F2", .code = key_code::kF2, .character = NSF2FunctionKey},
}};

} // namespace

std::optional<NSEvent> key_press(std::string_view name, NSEventModifierFlags flags,
                                 std::optional<std::uint16_t> code,
                                 std::optional<std::string> chars) {
  bool shift = (flags & NSEventModifierFlagShift) != 0;
  std::uint16_t key = 0;
  std::string ignoring;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    key = kLetterCodes[name[0] - 'A'];
    ignoring = std::string(1, shift ? name[0] : static_cast<char>(name[0] - 'A' + 'a'));
  } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    key = kDigitCodes[name[0] - '0'];
    ignoring = std::string(1, shift ? kShiftedDigits[name[0] - '0'] : name[0]);
  } else {
    const NamedKey* found = nullptr;
    for (const auto& k : kNamedKeys)
      if (k.name == name)
        found = &k;
    if (!found)
      return std::nullopt;
    key = found->code;
    ignoring = utf8_of(found->character);
  }
  if (code)
    key = *code;
  if (chars)
    ignoring = *chars;
  // Control turns a letter into its control character; the other modifiers leave what it types.
  std::string typed = ignoring;
  if ((flags & NSEventModifierFlagControl) && ignoring.size() == 1 &&
      std::isalpha(static_cast<unsigned char>(ignoring[0])))
    typed = std::string(1, static_cast<char>(std::tolower(ignoring[0]) - 'a' + 1));
  return NSEvent::key_event(NSEventType::KeyDown, flags, std::move(typed), std::move(ignoring),
                            key);
}

} // namespace platform::appkit
