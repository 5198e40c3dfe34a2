// Name rules in both modes, typed names, place keys, the group accumulator and the cancel map.
#include "entry.h"

#include "sim/testing/case_name.h"

#include <gtest/gtest.h>

namespace filecourier {
namespace {

const char* kEmpty = "has an empty, \".\" or \"..\" name";
const char* kColon = "has \":\" or \"\\\" in its name, which the file browser does not allow";
const char* kControl = "has a control character in its name";
const char* kLong = "has a name that is too long";
const char* kWinChar = "has one of < > \" | ? * in its name, which Windows does not allow";
const char* kWinEnd = "has a name ending in a dot or space, which Windows would change";
const char* kDevice = "has a name Windows reserves for a device";
const char* kShell = "has a name ending in .{\xE2\x80\xA6}, which Windows treats as a shell object";

struct RuleCase {
  const char* name;
  std::string file_name;
  const char* posix;   // null: passes
  const char* windows; // null: passes
};

class NameRulesTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NameRulesTable, BothModes) {
  const RuleCase& c = GetParam();
  auto posix = NameRules{.windows = false}.check(c.file_name);
  auto windows = NameRules{.windows = true}.check(c.file_name);
  EXPECT_EQ(posix ? std::string(*posix) : "passes", c.posix ? c.posix : "passes") << c.file_name;
  EXPECT_EQ(windows ? std::string(*windows) : "passes", c.windows ? c.windows : "passes")
      << c.file_name;
}

std::string threes(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += "\xE2\x82\xAC"; // the euro sign, three bytes
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameRulesTable,
    ::testing::Values(
        RuleCase{"Empty", "", kEmpty, kEmpty}, RuleCase{"Dot", ".", kEmpty, kEmpty},
        RuleCase{"DotDot", "..", kEmpty, kEmpty}, RuleCase{"ThreeDots", "...", nullptr, kWinEnd},
        RuleCase{"Colon", "a:b", kColon, kColon}, RuleCase{"Backslash", "a\\b", kColon, kColon},
        RuleCase{"LessThan", "a<b", nullptr, kWinChar},
        RuleCase{"ControlAndColon", std::string("x\x01:y"), kColon, kColon},
        RuleCase{"Control", std::string("x\x01y"), kControl, kControl},
        RuleCase{"Delete", std::string("x\x7fy"), kControl, kControl},
        RuleCase{"C1Control", std::string("x\xC2\x9Fy"), kControl, kControl},
        RuleCase{"NoBreakSpace", std::string("x\xC2\xA0y"), nullptr, nullptr},
        RuleCase{"Bytes255", std::string(255, 'a'), nullptr, nullptr},
        RuleCase{"Bytes256", std::string(256, 'a'), kLong, kLong},
        RuleCase{"ThreeByteCharacters85", threes(85), nullptr, nullptr},
        RuleCase{"ThreeByteCharacters86", threes(86), kLong, kLong},
        RuleCase{"Bar", "a|b", nullptr, kWinChar}, RuleCase{"Quote", "a\"b", nullptr, kWinChar},
        RuleCase{"QuestionMark", "what?", nullptr, kWinChar},
        RuleCase{"Star", "star*", nullptr, kWinChar},
        RuleCase{"TrailingDot", "dot.", nullptr, kWinEnd},
        RuleCase{"TrailingSpace", "space ", nullptr, kWinEnd},
        RuleCase{"Nul", "nul", nullptr, kDevice},
        RuleCase{"ConWithExtension", "Con.txt", nullptr, kDevice},
        RuleCase{"AuxSpaceThenExtension", "AUX .log", nullptr, kDevice},
        RuleCase{"Com1", "com1", nullptr, kDevice},
        RuleCase{"LptSuperscriptThree", "LPT\xC2\xB3", nullptr, kDevice},
        RuleCase{"LptSuperscriptOneWithExtension", "lpt\xC2\xB9.txt", nullptr, kDevice},
        RuleCase{"Com0", "COM0", nullptr, kDevice},
        RuleCase{"ConoutDollar", "conout$", nullptr, kDevice},
        RuleCase{"ConinDollarThenLetter", "CONIN$x", nullptr, nullptr},
        RuleCase{"ComWithoutDigit", "COM", nullptr, nullptr},
        RuleCase{"ComTwoDigits", "COM12", nullptr, nullptr},
        RuleCase{"ShellObject", "x.{abc}", nullptr, kShell},
        RuleCase{"EmptyShellObject", "x.{}", nullptr, kShell},
        RuleCase{"OpeningBraceOnly", "x.{", nullptr, nullptr},
        RuleCase{"ClosingBraceOnly", "x.}", nullptr, nullptr},
        RuleCase{"SharpS",
                 "Stra\xC3\x9F"
                 "e.txt",
                 nullptr, nullptr}),
    sim::testing::CaseName());

TEST(CheckNewName, Failures) {
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"a/b", "\"a/b\" has a \"/\" in it, which a name cannot"},
      {"..", "\"..\" has an empty, \".\" or \"..\" name"},
      {"", "\"\" has an empty, \".\" or \"..\" name"},
      {"a:\"q\"", "\"a:\\\"q\\\"\" " + std::string(kColon)},
      {std::string("t\tn\nr\rz\0e\x1b", 10),
       "\"t\\tn\\nr\\rz\\0e\\u{1b}\" " + std::string(kControl)},
      {std::string("c\xC2\x85"), "\"c\\u{85}\" " + std::string(kControl)},
  };
  for (const Case& c : cases) {
    auto result = check_new_name(c.name);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().kind, Kind::InvalidPath);
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(CheckNewName, AcceptsWhatWindowsWouldNot) {
  for (const char* name : {"ok.txt", "a<b", "nul", "dot.", "\xC3\xA9t\xC3\xA9"})
    EXPECT_TRUE(check_new_name(name).has_value()) << name;
}

TEST(PlaceKey, CaseAndAccentsAreOnePlace) {
  struct Case {
    const char* a;
    const char* b;
  } same[] = {
      {"Stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"caf\xC3\xA9", "cafe\xCC\x81"},           // precomposed and decomposed
      {"\xC4\xB1", "I"},                         // dotless i and capital I
      {"\xC7\x84", "\xC7\x86"},                  // U+01C4 and U+01C6
      {"Docs/Caf\xC3\x89", "docs/cafe\xCC\x81"}, // a path as a whole
      // The order of accents does not matter: U+0345 beside a dot below.
      {"a\xCC\xA3\xCD\x85", "a\xCD\x85\xCC\xA3"},
  };
  for (const Case& c : same) {
    EXPECT_TRUE(same_name_apart_from_case(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(place_key(c.a), place_key(c.b));
  }
  EXPECT_FALSE(same_name_apart_from_case("cafe", "caf\xC3\xA9"));
  EXPECT_FALSE(same_name_apart_from_case("a/b", "a_b"));
}

TEST(PlaceKey, InvalidUtf8HasNoKey) {
  EXPECT_FALSE(place_key("bad\xff").has_value());
  EXPECT_FALSE(same_name_apart_from_case("bad\xff", "bad\xff"));
}

TEST(GroupBuilder, AddsSkipsAndLimits) {
  GroupBuilder group;
  using A = GroupBuilder::Added;
  EXPECT_EQ(group.add_file_or_folder("Docs", true, 99, 1.0, true, Handle{1}), A::Added);
  EXPECT_EQ(group.add_file_or_folder("Docs/Stra\xC3\x9F"
                                     "e",
                                     false, 5, std::nullopt, true, Handle{2}),
            A::Added);
  EXPECT_EQ(group.add_file_or_folder("DOCS/STRASSE", false, 5, std::nullopt, false, Handle{3}),
            A::LeftOut);
  EXPECT_EQ(group.add_file_or_folder("big", false, std::uint64_t{1} << 53, std::nullopt, false,
                                     Handle{4}),
            A::LeftOut);
  ASSERT_EQ(group.entries.size(), 2u);
  EXPECT_EQ(group.entries[0].size, 0u); // folders carry no size or executable flag
  EXPECT_FALSE(group.entries[0].executable);
  EXPECT_TRUE(group.entries[1].executable);
  EXPECT_EQ(group.handles, (std::vector<Handle>{{1}, {2}}));
  ASSERT_EQ(group.skipped.size(), 2u);
  EXPECT_EQ(group.skipped[0].path, "DOCS/STRASSE");
  EXPECT_EQ(group.skipped[0].reason,
            "has the same name as another item in the copy apart from case or accents, which the "
            "other computer would take for the same item");
  EXPECT_EQ(group.skipped[1].reason, "is too big to copy");

  GroupBuilder bytes;
  EXPECT_EQ(bytes.add_file_or_folder(std::string(kMaxGroupPathBytes, 'a'), false, 0, std::nullopt,
                                     false, {}),
            A::Added);
  EXPECT_EQ(bytes.add_file_or_folder("b", false, 0, std::nullopt, false, {}), A::PathBytesLimit);
}

TEST(GroupBuilder, EntryLimitComesBeforeEverything) {
  GroupBuilder group;
  for (std::size_t i = 0; i < kMaxGroupEntries; ++i)
    ASSERT_EQ(group.add_file_or_folder(std::to_string(i), false, 0, std::nullopt, false, {}),
              GroupBuilder::Added::Added);
  EXPECT_EQ(
      group.add_file_or_folder("too big", false, std::uint64_t{1} << 53, std::nullopt, false, {}),
      GroupBuilder::Added::EntryLimit);
  EXPECT_TRUE(group.skipped.empty());
  for (std::size_t i = 0; i < kMaxSkipped + 5; ++i)
    group.skip("x", "y");
  EXPECT_EQ(group.skipped.size(), kMaxSkipped);
}

TEST(ForgetCancel, KeepsANewerFlag) {
  CancelMap map;
  CancelKey list{CancelKey::Kind::List, 7};
  CancelKey group{CancelKey::Kind::Group, 7};
  auto older = std::make_shared<std::atomic<bool>>(false);
  auto newer = std::make_shared<std::atomic<bool>>(false);
  map.flags[list] = newer;
  map.flags[group] = older;
  forget_cancel(map, list, older); // an older listing of the same id ends
  EXPECT_EQ(map.flags.at(list), newer);
  EXPECT_EQ(map.flags.at(group), older);
  forget_cancel(map, list, newer);
  EXPECT_FALSE(map.flags.contains(list));
  EXPECT_TRUE(map.flags.contains(group));
}

} // namespace
} // namespace filecourier
