// Reads of a local group's entries: ranges, the one open file, and entries that are no regular
// file.
#include "macos/local_file.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pastebridge {
namespace {

class LocalFileTest : public ::testing::Test {
protected:
  sim::testing::SimRoot root;
  FileGroup group;
  std::optional<OpenFile> open_file;

  void SetUp() override {
    root.write_file("/a", "0123456789");
    root.write_file("/b", "abc");
    group.paths = {root.at("/a"), root.at("/b")};
  }
  std::string read(std::uint64_t index, std::uint64_t position, std::uint64_t length) {
    auto bytes = read_entry(group, open_file, index, position, length);
    if (!bytes)
      return "error: " + bytes.error();
    return std::string(reinterpret_cast<const char*>(bytes->data.get()), bytes->size);
  }
};

TEST_F(LocalFileTest, ConsecutiveRangesReuseTheOpenFile) {
  EXPECT_EQ(read(0, 0, 4), "0123");
  int fd = open_file->fd.get();
  EXPECT_EQ(read(0, 4, 4), "4567");
  EXPECT_EQ(open_file->fd.get(), fd);
  EXPECT_EQ(read(0, 0, 0), "");
  EXPECT_TRUE(open_file) << "a length of 0 keeps the file open";
}

TEST_F(LocalFileTest, ShortReadClosesTheFileAndTheNextReopens) {
  EXPECT_EQ(read(0, 6, 10), "6789");
  EXPECT_FALSE(open_file);
  EXPECT_EQ(read(0, 20, 5), "");
  EXPECT_EQ(read(0, 2, 3), "234");
}

TEST_F(LocalFileTest, AnotherIndexReplacesTheOpenFile) {
  EXPECT_EQ(read(0, 0, 2), "01");
  EXPECT_EQ(read(1, 0, 2), "ab");
  EXPECT_EQ(open_file->index, 1u);
  EXPECT_EQ(read(0, 5, 2), "56");
}

TEST_F(LocalFileTest, IndexOutsideTheGroupIsRefusedAndClosesTheFile) {
  EXPECT_EQ(read(0, 0, 2), "01");
  EXPECT_EQ(read(2, 0, 2), "error: no entry 2 in the file group");
  EXPECT_FALSE(open_file);
  EXPECT_EQ(read(1, 1, 5), "bc");
}

TEST_F(LocalFileTest, PositionPastAnyOffsetIsAFailedSeek) {
  EXPECT_EQ(read(0, std::uint64_t(1) << 63, 2).rfind("error: could not seek in entry 0", 0), 0u);
  EXPECT_FALSE(open_file);
}

// A named pipe with no writer would block an ordinary open for good; a folder cannot be read.
TEST_F(LocalFileTest, EntriesThatAreNoRegularFileAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(root.at("/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(root.at("/folder").c_str(), 0755), 0);
  group.paths = {root.at("/pipe"), root.at("/folder"), "/dev/zero"};
  for (std::uint64_t i = 0; i < 3; ++i)
    EXPECT_EQ(read(i, 0, 4), "error: entry " + std::to_string(i) + " is not a regular file");
  EXPECT_FALSE(open_file);
}

} // namespace
} // namespace pastebridge
