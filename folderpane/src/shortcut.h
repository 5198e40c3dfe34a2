// The window's shortcut notation, both ways: the name of a key press as "key" events carry it
// ("Shift+Cmd+N", "Return", "Cmd+Down"), and the key equivalent a menu item's "shortcut" string
// gives (its character and modifier mask).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folderpane {

/// NSEventModifierFlag values the notation knows.
inline constexpr std::uint64_t kControlFlag = 0x40000;
inline constexpr std::uint64_t kShiftFlag = 0x20000;
inline constexpr std::uint64_t kOptionFlag = 0x80000;
inline constexpr std::uint64_t kCommandFlag = 0x100000;

/// What of a key event the name depends on.
struct KeyPress {
  std::uint16_t key_code = 0;                ///< the virtual key code (Carbon HIToolbox numbering)
  std::uint64_t modifier_flags = 0;          ///< NSEvent modifierFlags
  std::string characters_ignoring_modifiers; ///< UTF-8
};

/// The key's name in the notation ("Ctrl+", "Option+", "Shift+", "Cmd+" in that order, then
/// the key), or none for a key the window does not name.
std::optional<std::string> command_key(const KeyPress& press);

/// A menu item's key equivalent: its characters (UTF-8; empty for none) and modifier mask.
struct KeyEquivalent {
  std::string key;
  std::uint64_t modifier_mask = 0;
  bool operator==(const KeyEquivalent&) const = default;
};

/// The key equivalent that a menu item's "shortcut" string stands for.
KeyEquivalent key_equivalent_of(std::string_view shortcut);

} // namespace folderpane
