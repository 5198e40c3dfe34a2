// The top name of a volume's root, made from its Finder name.
#include "sim/testing/case_name.h"
#include "volume_name.h"

#include <gtest/gtest.h>

namespace filecourier {
namespace {

// No top name is expected when cleaning leaves nothing or the name cannot be used at all.
struct NameCase {
  const char* name;
  std::string finder_name;
  std::optional<std::string> top_name;
};

class VolumeTopName : public ::testing::TestWithParam<NameCase> {};

TEST_P(VolumeTopName, IsCleanedJoinedCutAndChecked) {
  EXPECT_EQ(volume_top_name(GetParam().finder_name), GetParam().top_name);
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

// A character of two bytes is not split by the cut: 127 of them take 254 bytes, and one more would
// end at 256. Dots are stripped after the cut as well: 254 letters and ".b" are cut to 255 bytes,
// which ends in the dot, so 254 remain. The control character literal is split so that its "c" is
// not read as part of the hex escape before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeTopName,
    ::testing::Values(
        NameCase{"spaces_colon_and_dots", "  My:Disk.. ", "MyDisk"},
        NameCase{"every_forbidden_character", "a<>:\"/\\|?*b", "ab"},
        NameCase{"control_characters",
                 std::string("a\x01\tb\xC2\x85"
                             "c\x7F",
                             8),
                 "abc"},
        NameCase{"unicode_white_space_joins_words", "Big \xE3\x80\x80\xC2\xA0 Disk", "Big Disk"},
        NameCase{"cut_to_255_bytes_by_whole_characters", repeat("\xC3\xA9", 200),
                 repeat("\xC3\xA9", 127)},
        NameCase{"a_cut_that_leaves_a_trailing_dot", repeat("a", 254) + ".b", repeat("a", 254)},
        NameCase{"nothing_left", " .. ", std::nullopt},
        NameCase{"a_device_name_for_windows", "CON", std::nullopt},
        NameCase{"not_utf8", "Disk\xFF", std::nullopt}),
    sim::testing::CaseName());

} // namespace
} // namespace filecourier
