#include "shortcut.h"

#include "sim/testing/case_name.h"

#include <gtest/gtest.h>

namespace {

using folderpane::command_key;
using folderpane::key_equivalent_of;
using folderpane::KeyEquivalent;
using folderpane::KeyPress;

constexpr std::uint64_t kCtrl = folderpane::kControlFlag;
constexpr std::uint64_t kShift = folderpane::kShiftFlag;
constexpr std::uint64_t kOption = folderpane::kOptionFlag;
constexpr std::uint64_t kCmd = folderpane::kCommandFlag;

struct KeyNameCase {
  const char* name;
  KeyPress press;
  std::optional<std::string> key;
};

class KeyName : public testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyName, NamesTheKeysTheWindowReports) {
  EXPECT_EQ(command_key(GetParam().press), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyName,
    testing::Values(
        KeyNameCase{"CmdC", {0x08, kCmd, "c"}, "Cmd+C"},
        KeyNameCase{"ShiftCmdC", {0x08, kShift | kCmd, "C"}, "Shift+Cmd+C"},
        KeyNameCase{"AllModifiersInOrder",
                    {0x2D, kCmd | kShift | kOption | kCtrl, "n"},
                    "Ctrl+Option+Shift+Cmd+N"},
        KeyNameCase{"ReturnAlone", {0x24, 0, "\r"}, "Return"},
        KeyNameCase{"ShiftReturn", {0x24, kShift, "\r"}, "Shift+Return"},
        KeyNameCase{"KeypadEnterIsReturn", {0x4C, 0, "\x03"}, "Return"},
        KeyNameCase{"OptionF2", {0x78, kOption, "\xEF\x9C\x85"}, "Option+F2"},
        KeyNameCase{"ForwardDeleteIsDelete", {0x75, 0, "\xEF\x9C\xA8"}, "Delete"},
        KeyNameCase{"DeleteBackwardIsBackspace", {0x33, 0, "\x7F"}, "Backspace"},
        KeyNameCase{"DownAloneHasNoName", {0x7D, 0, "\xEF\x9C\x81"}, std::nullopt},
        KeyNameCase{"CmdDown", {0x7D, kCmd, "\xEF\x9C\x81"}, "Cmd+Down"},
        KeyNameCase{"CmdUp", {0x7E, kCmd, "\xEF\x9C\x80"}, "Cmd+Up"},
        KeyNameCase{"CmdDigitHasNoName", {0x12, kCmd, "1"}, std::nullopt},
        KeyNameCase{"LetterWithoutCmdHasNoName", {0x08, kShift, "C"}, std::nullopt},
        KeyNameCase{"CyrillicAtCIsC", {0x08, kCmd, "\xD1\x81"}, "Cmd+C"},
        KeyNameCase{"NonLatinOffTheLetterKeysHasNoName", {0x12, kCmd, "\xD1\x81"}, std::nullopt},
        KeyNameCase{"TwoCharactersHaveNoName", {0x08, kCmd, "ab"}, std::nullopt},
        KeyNameCase{"NoCharactersHaveNoName", {0x08, kCmd, ""}, std::nullopt},
        KeyNameCase{"OutsideTheBmpIsTwoUnits", {0x08, kCmd, "\xF0\x9F\x98\x80"}, std::nullopt},
        KeyNameCase{"InvalidUtf8HasNoName", {0x08, kCmd, "\xFF"}, std::nullopt}),
    sim::testing::CaseName());

struct ShortcutCase {
  const char* name;
  const char* shortcut;
  KeyEquivalent equivalent;
};

class Shortcut : public testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcut, GivesTheMenuItemsKeyEquivalent) {
  EXPECT_EQ(key_equivalent_of(GetParam().shortcut), GetParam().equivalent);
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, Shortcut,
    testing::Values(ShortcutCase{"CmdShiftN", "Cmd+Shift+N", {"n", kCmd | kShift}},
                    ShortcutCase{"ModifiersInAnyOrder",
                                 "Shift+Ctrl+Option+Cmd+X",
                                 {"x", kCmd | kShift | kCtrl | kOption}},
                    ShortcutCase{"F2Alone", "F2", {"\xEF\x9C\x85", 0}},
                    ShortcutCase{"Up", "Cmd+Up", {"\xEF\x9C\x80", kCmd}},
                    ShortcutCase{"Down", "Down", {"\xEF\x9C\x81", 0}},
                    ShortcutCase{"Return", "Return", {"\r", 0}},
                    ShortcutCase{"DeleteIsDeleteBackwardsCharacter", "Cmd+Delete", {"\x7F", kCmd}},
                    ShortcutCase{"Backspace", "Backspace", {"\b", 0}},
                    ShortcutCase{"Empty", "", {"", 0}},
                    ShortcutCase{"EmptyKeyWord", "Cmd+", {"", kCmd}},
                    ShortcutCase{"LonePlusIsTwoEmptyWords", "+", {"", 0}},
                    ShortcutCase{"UnknownWordsIgnored", "Hyper+cmd+Cmd+K", {"k", kCmd}},
                    ShortcutCase{"WordsCompareExactly", "CMD+Q", {"q", 0}},
                    ShortcutCase{"KeyWordLowerCased",
                                 "Cmd+ÄB",
                                 {"\xC3\xA4"
                                  "b",
                                  kCmd}},
                    ShortcutCase{"DottedCapitalI", "\xC4\xB0", {"i\xCC\x87", 0}},
                    ShortcutCase{"KeyNamesCompareExactly", "up", {"up", 0}}),
    sim::testing::CaseName());

} // namespace
