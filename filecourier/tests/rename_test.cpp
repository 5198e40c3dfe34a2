// Renaming against real folders: free names, names taken, changes of case or accents only (on a
// volume that ignores them, reached here through a hard link), bad names, and the branch for a
// volume that cannot rename exclusively (the simulated Mac's "renameUnsupported").
#include "macos/handle.h"
#include "macos/rename.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace filecourier {
namespace {

namespace fs = std::filesystem;

struct RenameCase {
  const char* name;
  std::vector<std::string> files; ///< made in the folder, each holding its own name
  std::vector<std::pair<std::string, std::string>> links; ///< hard links: (new, existing)
  std::string item;
  std::string new_name;
  bool unsupported = false; ///< the folder is listed under "renameUnsupported"
  std::optional<Kind> kind; ///< none: the rename succeeds
  std::string message;
  std::set<std::string> after; ///< the folder's names afterwards
};

class Rename : public ::testing::TestWithParam<RenameCase> {
protected:
  sim::testing::SimRoot root;
};

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir))
    out.insert(entry.path().filename().string());
  return out;
}

TEST_P(Rename, RenamesOrRefusesAsTheRulesSay) {
  const RenameCase& c = GetParam();
  const std::string dir = root.at("/Users/me/Docs");
  fs::create_directories(dir);
  for (const std::string& name : c.files)
    std::ofstream(dir + "/" + name) << name;
  for (const auto& [link, existing] : c.links)
    fs::create_hard_link(dir + "/" + existing, dir + "/" + link);
  if (c.unsupported)
    root.set_state("renameUnsupported", "[\"" + root.at("/Users") + "\"]");

  tl::expected<void, Failure> renamed =
      rename_item(handle_from_path(dir + "/" + c.item), c.new_name);
  if (c.kind) {
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().kind, *c.kind);
    EXPECT_EQ(renamed.error().message, c.message);
  } else {
    EXPECT_TRUE(renamed) << renamed.error().message;
  }
  EXPECT_EQ(names_in(dir), c.after);
}

const std::string kNfc = "caf\xc3\xa9";  // "café", composed
const std::string kNfd = "cafe\xcc\x81"; // "café", decomposed

std::vector<RenameCase> rename_cases() {
  const std::string taken = "File exists (os error 17)";
  const std::string there = "something with that name is already there";
  return {
      {"a_free_name", {"a"}, {}, "a", "b", false, {}, "", {"b"}},
      {"case_only", {"Notes"}, {}, "Notes", "notes", false, {}, "", {"notes"}},
      {"accents_only", {kNfc}, {}, kNfc, kNfd, false, {}, "", {kNfd}},
      // On a volume that ignores case, "notes" is the item itself: a hard link stands for that.
      {"case_only_through_a_hard_link",
       {"Notes"},
       {{"notes", "Notes"}},
       "Notes",
       "notes",
       false,
       {},
       "",
       {"Notes", "notes"}},
      {"a_name_taken", {"a", "b"}, {}, "a", "b", false, Kind::DestinationExists, taken, {"a", "b"}},
      {"the_same_item_under_another_name",
       {"a"},
       {{"c", "a"}},
       "a",
       "c",
       false,
       Kind::DestinationExists,
       taken,
       {"a", "c"}},
      {"a_name_with_a_slash",
       {"a"},
       {},
       "a",
       "x/y",
       false,
       Kind::InvalidPath,
       "\"x/y\" has a \"/\" in it, which a name cannot",
       {"a"}},
      {"dot_dot",
       {"a"},
       {},
       "a",
       "..",
       false,
       Kind::InvalidPath,
       "\"..\" has an empty, \".\" or \"..\" name",
       {"a"}},
      {"the_item_is_gone",
       {},
       {},
       "a",
       "b",
       false,
       Kind::NotFound,
       "No such file or directory (os error 2)",
       {}},
      {"unsupported_a_free_name", {"a"}, {}, "a", "b", true, {}, "", {"b"}},
      {"unsupported_a_name_taken",
       {"a", "b"},
       {},
       "a",
       "b",
       true,
       Kind::DestinationExists,
       there,
       {"a", "b"}},
      {"unsupported_the_same_item_under_another_name",
       {"a"},
       {{"c", "a"}},
       "a",
       "c",
       true,
       Kind::DestinationExists,
       there,
       {"a", "c"}},
      {"unsupported_case_only_through_a_hard_link",
       {"Notes"},
       {{"notes", "Notes"}},
       "Notes",
       "notes",
       true,
       {},
       "",
       {"Notes", "notes"}},
      {"unsupported_case_only", {"Notes"}, {}, "Notes", "notes", true, {}, "", {"notes"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Rename, ::testing::ValuesIn(rename_cases()),
                         sim::testing::CaseName());

// Only absolute folder paths list a folder: an empty entry does not stand for every folder.
TEST(RenameUnsupported, AnEntryThatIsNoAbsolutePathListsNoFolder) {
  sim::testing::SimRoot root;
  const std::string dir = root.at("/Users/me/Docs");
  fs::create_directories(dir);
  for (const char* name : {"a", "b"})
    std::ofstream(dir + "/" + name) << name;
  root.set_state("renameUnsupported", "[\"\", \"Users\"]");
  tl::expected<void, Failure> renamed = rename_item(handle_from_path(dir + "/a"), "b");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message, "File exists (os error 17)"); // the exclusive rename's answer
}

TEST(RenameVolume, TheRootCannotBeRenamed) {
  tl::expected<void, Failure> renamed = rename_item(handle_from_path("/"), "x");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind, Kind::InvalidPath);
  EXPECT_EQ(renamed.error().message, "a volume cannot be renamed from the file browser");
}

} // namespace
} // namespace filecourier
