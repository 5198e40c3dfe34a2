#include "shortcut.h"

#include <array>
#include <utf8proc.h>
#include <vector>

namespace folderpane {

namespace {

// Virtual key codes the names depend on.
constexpr std::uint16_t kReturnKey = 0x24;
constexpr std::uint16_t kKeypadEnterKey = 0x4C;
constexpr std::uint16_t kDeleteBackwardKey = 0x33;
constexpr std::uint16_t kForwardDeleteKey = 0x75;
constexpr std::uint16_t kF2Key = 0x78;
constexpr std::uint16_t kDownArrowKey = 0x7D;
constexpr std::uint16_t kUpArrowKey = 0x7E;

// kVK_ANSI_A to kVK_ANSI_Z, by letter: the letter at a key's position whatever the layout.
constexpr std::array<std::uint16_t, 26> kLetterKeyCodes = {
    0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
    0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};

struct ModifierWord {
  std::uint64_t flag;
  std::string_view word;
};
// The order in which names write them.
constexpr std::array<ModifierWord, 4> kModifierWords = {{{kControlFlag, "Ctrl"},
                                                         {kOptionFlag, "Option"},
                                                         {kShiftFlag, "Shift"},
                                                         {kCommandFlag, "Cmd"}}};

// The code points of UTF-8 text; none when it is not valid UTF-8.
std::optional<std::vector<utf8proc_int32_t>> code_points(std::string_view text) {
  std::vector<utf8proc_int32_t> out;
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0)
      return std::nullopt;
    out.push_back(c);
    p += n;
    left -= n;
  }
  return out;
}

void append_utf8(std::string& out, utf8proc_int32_t c) {
  utf8proc_uint8_t bytes[4];
  utf8proc_ssize_t n = utf8proc_encode_char(c, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

// The name of the key alone, before the modifier words.
std::optional<std::string> key_name(const KeyPress& press) {
  switch (press.key_code) {
  case kReturnKey:
  case kKeypadEnterKey:
    return "Return";
  case kDeleteBackwardKey:
    return "Backspace";
  case kForwardDeleteKey:
    return "Delete";
  case kF2Key:
    return "F2";
  default:
    break;
  }
  bool command = (press.modifier_flags & kCommandFlag) != 0;
  if (press.key_code == kDownArrowKey)
    return command ? std::optional<std::string>("Down") : std::nullopt;
  if (press.key_code == kUpArrowKey)
    return command ? std::optional<std::string>("Up") : std::nullopt;
  if (!command)
    return std::nullopt;
  // NSString's one character: a single UTF-16 unit, so a character beyond the Basic
  // Multilingual Plane (two units) is not one.
  auto chars = code_points(press.characters_ignoring_modifiers);
  if (!chars || chars->size() != 1 || chars->front() > 0xFFFF)
    return std::nullopt;
  utf8proc_int32_t c = chars->front();
  if (c >= 'a' && c <= 'z')
    return std::string(1, static_cast<char>(c - 'a' + 'A'));
  if (c >= 'A' && c <= 'Z')
    return std::string(1, static_cast<char>(c));
  if (c < 0x80)
    return std::nullopt;
  for (std::size_t letter = 0; letter < kLetterKeyCodes.size(); ++letter)
    if (kLetterKeyCodes[letter] == press.key_code)
      return std::string(1, static_cast<char>('A' + letter));
  return std::nullopt;
}

// The Unicode lower-case mapping of a word. The one full mapping of more than one character
// outside the final-sigma rule is U+0130's.
std::string lower_cased(std::string_view word) {
  auto chars = code_points(word);
  if (!chars)
    return std::string(word);
  std::string out;
  for (utf8proc_int32_t c : *chars) {
    if (c == 0x130) {
      out += "i\xCC\x87";
      continue;
    }
    append_utf8(out, utf8proc_tolower(c));
  }
  return out;
}

} // namespace

std::optional<std::string> command_key(const KeyPress& press) {
  std::optional<std::string> key = key_name(press);
  if (!key)
    return std::nullopt;
  std::string name;
  for (const ModifierWord& m : kModifierWords)
    if ((press.modifier_flags & m.flag) != 0) {
      name += m.word;
      name += '+';
    }
  return name + *key;
}

KeyEquivalent key_equivalent_of(std::string_view shortcut) {
  KeyEquivalent out;
  std::size_t last_plus = shortcut.rfind('+');
  std::string_view key_word =
      last_plus == std::string_view::npos ? shortcut : shortcut.substr(last_plus + 1);
  if (last_plus != std::string_view::npos) {
    std::string_view words = shortcut.substr(0, last_plus);
    for (;;) {
      std::size_t plus = words.find('+');
      std::string_view word = words.substr(0, plus);
      if (word == "Ctrl")
        out.modifier_mask |= kControlFlag;
      else if (word == "Shift")
        out.modifier_mask |= kShiftFlag;
      else if (word == "Option")
        out.modifier_mask |= kOptionFlag;
      else if (word == "Cmd")
        out.modifier_mask |= kCommandFlag;
      if (plus == std::string_view::npos)
        break;
      words.remove_prefix(plus + 1);
    }
  }
  if (key_word == "Up")
    out.key = "\xEF\x9C\x80"; // U+F700 NSUpArrowFunctionKey
  else if (key_word == "Down")
    out.key = "\xEF\x9C\x81"; // U+F701 NSDownArrowFunctionKey
  else if (key_word == "F2")
    out.key = "\xEF\x9C\x85"; // U+F705 NSF2FunctionKey
  else if (key_word == "Return")
    out.key = "\r";
  else if (key_word == "Delete")
    out.key = "\x7F";
  else if (key_word == "Backspace")
    out.key = "\b";
  else
    out.key = lower_cased(key_word);
  return out;
}

} // namespace folderpane
