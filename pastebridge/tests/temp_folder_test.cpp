// The temporary folders of peer groups: where they are made and how they are removed.
#include "macos/temp_folder.h"
#include "sim/testing/sim_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pastebridge {
namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Sets TMPDIR (none: unsets it) for one test, and puts it back.
class TmpdirTest : public ::testing::Test {
protected:
  sim::testing::SimRoot root;
  std::optional<std::string> saved;
  std::vector<char> cwd = std::vector<char>(4096);

  void SetUp() override {
    if (const char* v = std::getenv("TMPDIR"))
      saved = v;
    ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
  }
  void TearDown() override {
    if (saved)
      ::setenv("TMPDIR", saved->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    ASSERT_EQ(::chdir(cwd.data()), 0);
  }
};

TEST_F(TmpdirTest, RelativeTmpdirIsTakenFromTheCurrentDirectory) {
  root.write_file("/work/tmp/.keep", "");
  ASSERT_EQ(::chdir(root.at("/work").c_str()), 0);
  ::setenv("TMPDIR", "tmp", 1);
  auto folder = make_transfer_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->temp_dir.rfind(root.at("/work/tmp/zol."), 0), 0u) << folder->temp_dir;
  EXPECT_EQ(folder->base, folder->temp_dir + "/ZOL File Transfer");
  ASSERT_EQ(::chdir("/"), 0);
  remove_tree(folder->temp_dir);
  EXPECT_FALSE(exists(folder->temp_dir));
}

TEST_F(TmpdirTest, EmptyTmpdirCountsAsUnset) {
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(system_temp_directory(), root.at("/private/var/folders/zz/T"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(system_temp_directory(), root.at("/private/var/folders/zz/T"));
}

TEST_F(TmpdirTest, FolderThatCannotBeMadeIsAFailure) {
  ::setenv("TMPDIR", root.at("/missing").c_str(), 1);
  auto folder = make_transfer_folder();
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().first.empty());
  EXPECT_NE(folder.error().second.find("could not make a temporary directory"), std::string::npos);
}

TEST(RemoveTree, NeverFollowsALinkOutOfTheFolder) {
  sim::testing::SimRoot root;
  root.write_file("/outside/keep", "x");
  root.write_file("/tmp/a/b/file", "y");
  ASSERT_EQ(::symlink(root.at("/outside").c_str(), root.at("/tmp/a/b/link").c_str()), 0);
  ASSERT_EQ(::symlink(root.at("/outside/keep").c_str(), root.at("/tmp/a/filelink").c_str()), 0);
  remove_tree(root.at("/tmp"));
  EXPECT_FALSE(exists(root.at("/tmp")));
  EXPECT_TRUE(exists(root.at("/outside/keep")));
}

TEST(RemoveTree, TopThatIsALinkIsLeftAlone) {
  sim::testing::SimRoot root;
  root.write_file("/outside/keep", "x");
  ASSERT_EQ(::symlink(root.at("/outside").c_str(), root.at("/link").c_str()), 0);
  remove_tree(root.at("/link"));
  EXPECT_TRUE(exists(root.at("/outside/keep")));
}

} // namespace
} // namespace pastebridge
