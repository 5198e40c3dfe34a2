// The walk of copied items into a file group: pre-order records, long and non-ASCII names, items
// left out, and folders reached again through links.
#include "macos/file_group.h"
#include "sim/testing/sim_root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pastebridge {
namespace {

using platform::appkit::FileUrl;

std::vector<std::string> names_of(const FileGroup& group) {
  std::vector<std::string> out;
  for (const auto& record : group.records)
    out.push_back(windows_defs::utf8_of(windows_defs::name_units(record)));
  return out;
}

class FileGroupTest : public ::testing::Test {
protected:
  sim::testing::SimRoot root;
  std::string at(const std::string& relative) const { return root.at("/" + relative); }
  FileGroup copy(std::initializer_list<std::string> relatives) const {
    std::vector<FileUrl> urls;
    for (const auto& relative : relatives) {
      struct stat status {};
      bool folder = ::stat(at(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      urls.push_back(FileUrl::file_url_with_path(at(relative), folder));
    }
    return receive_file_urls(urls);
  }
};

TEST_F(FileGroupTest, FolderComesBeforeWhatItHolds) {
  root.write_file("/F/x", "12345");
  root.write_file("/a.txt", "ab");
  FileGroup group = copy({"F", "a.txt"});
  EXPECT_EQ(names_of(group), (std::vector<std::string>{"F", "F\\x", "a.txt"}));
  EXPECT_EQ(group.paths, (std::vector<std::string>{at("F"), at("F/x"), at("a.txt")}));
  EXPECT_TRUE(windows_defs::is_folder(group.records[0]));
  EXPECT_EQ(windows_defs::declared_size(group.records[1]), 5u);
  ASSERT_EQ(group.blob.size(), 4u + 3 * 592);
  EXPECT_EQ(group.blob[0], 3);
  EXPECT_EQ(sha256(group.blob), group.digest);
}

TEST_F(FileGroupTest, NonAsciiNameIsWrittenAsUtf16) {
  root.write_file("/Ünïcødé 😀.txt", "");
  FileGroup group = copy({"Ünïcødé 😀.txt"});
  EXPECT_EQ(names_of(group), (std::vector<std::string>{"Ünïcødé 😀.txt"}));
  EXPECT_EQ(windows_defs::name_units(group.records[0]).size(), 14u); // the emoji is two units
}

// A name found in a listing need not be UTF-8: each bad byte is described as U+FFFD (a lead byte
// cut short by the separator too), and the entry is still read through its own bytes.
TEST_F(FileGroupTest, IllFormedNameBeneathACopiedFolderIsDescribedWithReplacements) {
  root.write_file("/F/a\xff\xe0/b", "12");
  FileGroup group = copy({"F"});
  EXPECT_EQ(names_of(group),
            (std::vector<std::string>{"F", "F\\a\uFFFD\uFFFD", "F\\a\uFFFD\uFFFD\\b"}));
  EXPECT_EQ(group.paths.back(), at("F/a\xff\xe0/b"));
}

TEST_F(FileGroupTest, NameOfMoreThan259UnitsIsLeftOutWithAllBeneathIt) {
  std::string folder(200, 'd');
  std::string fits(259 - 201, 'f'), over(260 - 201, 'o');
  root.write_file("/" + folder + "/" + fits, "");
  root.write_file("/" + folder + "/" + over + "/inside", "");
  FileGroup group = copy({folder});
  EXPECT_EQ(names_of(group), (std::vector<std::string>{folder, folder + "\\" + fits}));
}

TEST_F(FileGroupTest, RootAndMissingItemsAreLeftOut) {
  std::vector<FileUrl> urls{FileUrl::file_url_with_path("/", true),
                            FileUrl::file_url_with_path(at("missing"), false)};
  FileGroup group = receive_file_urls(urls);
  EXPECT_TRUE(group.records.empty());
  EXPECT_EQ(group.blob.size(), 596u);
}

// Two links back to the copied folder would grow the walk exponentially up to the name limit;
// each is described and not entered.
TEST_F(FileGroupTest, LinksBackToAnAncestorAreNotEntered) {
  root.write_file("/F/G/x", "");
  ASSERT_EQ(::symlink(at("F").c_str(), at("F/G/up").c_str()), 0);
  ASSERT_EQ(::symlink("..", at("F/G/parent").c_str()), 0);
  FileGroup group = copy({"F"});
  std::vector<std::string> names = names_of(group);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"F", "F\\G", "F\\G\\parent", "F\\G\\up", "F\\G\\x"}));
}

TEST_F(FileGroupTest, LinkToAFolderOutsideIsWalkedAsThatFolder) {
  root.write_file("/elsewhere/y", "");
  ::mkdir(at("F").c_str(), 0755);
  ASSERT_EQ(::symlink(at("elsewhere").c_str(), at("F/link").c_str()), 0);
  FileGroup group = copy({"F"});
  EXPECT_EQ(names_of(group), (std::vector<std::string>{"F", "F\\link", "F\\link\\y"}));
}

} // namespace
} // namespace pastebridge
