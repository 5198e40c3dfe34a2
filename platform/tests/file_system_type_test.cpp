// The type name statfs gives for a path: the simulated Mac's listed mounts, else the mount table.
#include "platform/system/file_system_type.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct TypeCase {
  const char* name;
  const char* types; ///< the JSON object of "fileSystemTypes", placeholders ROOT for the root
  const char* path;  ///< below the root
  const char* type;
};

std::string with_root(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;)
    text.replace(at, 4, root);
  return text;
}

class FileSystemType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FileSystemType, TheLongestListedMountThatHoldsThePathWins) {
  const TypeCase& c = GetParam();
  sim::testing::SimRoot root;
  std::filesystem::create_directories(root.at("/Volumes/Disk/in/deep"));
  std::filesystem::create_directories(root.at("/Volumes/Diskette"));
  root.set_state("fileSystemTypes", with_root(c.types, root.path()));
  EXPECT_EQ(platform::file_system_type_name(root.at(c.path)), std::string(c.type));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemType,
    ::testing::Values(
        TypeCase{"the_mount_itself", R"({"ROOT/Volumes/Disk":"apfs"})", "/Volumes/Disk", "apfs"},
        TypeCase{"below_the_mount", R"({"ROOT/Volumes/Disk/":"hfs"})", "/Volumes/Disk/in/deep",
                 "hfs"},
        TypeCase{"the_longest_wins", R"({"ROOT":"msdos","ROOT/Volumes/Disk/in":"apfs"})",
                 "/Volumes/Disk/in/deep", "apfs"},
        TypeCase{"a_name_that_only_begins_alike", R"({"/":"exfat","ROOT/Volumes/Disk":"apfs"})",
                 "/Volumes/Diskette", "exfat"}),
    sim::testing::CaseName());

TEST(FileSystemTypeTable, WithoutTheKeyTheMountTableAnswers) {
  sim::testing::SimRoot root;
  std::filesystem::create_directories(root.at("/f"));
  auto type = platform::file_system_type_name(root.at("/f"));
  ASSERT_TRUE(type);
  EXPECT_FALSE(type->empty());
  EXPECT_NE(*type, "apfs");
}

TEST(FileSystemTypeTable, AMissingPathFailsAsStatfsDoes) {
  sim::testing::SimRoot root;
  root.set_state("fileSystemTypes", R"({"/":"apfs"})");
  EXPECT_EQ(platform::file_system_type_name(root.at("/missing")), tl::unexpected(ENOENT));
}

} // namespace
