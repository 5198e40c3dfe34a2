// The upload's file system against real folders: what it makes and removes, what it leaves alone,
// and the system's own refusal of a file too large under `ulimit -f`.
#include "macos/upload_fs.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecourier {
namespace {

namespace fs = std::filesystem;

// The empty first field leaves the entry without a modified time, and the size stays 0 because a
// folder that carries a size is refused by the upload's group validation.
TransferEntry folder(std::string path) {
  return TransferEntry{{}, std::move(path), 0, true, false};
}
TransferEntry file(std::string path, std::uint64_t size) {
  return TransferEntry{{}, std::move(path), size, false, false};
}

class FsUploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/upfs.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A failed creation is recorded but does not stop the test: the caller gets an empty group, so a
  // test must check the group's size or look its files up with at(), which throws on a missing
  // index.
  CreatedGroup make(std::vector<TransferEntry> entries) {
    auto made = backend.create(dir, entries);
    EXPECT_TRUE(made) << (made ? "" : made.error().failure.message);
    return made ? std::move(*made) : CreatedGroup{};
  }

  std::string dir;
  FsUpload backend;
};

TEST_F(FsUploadTest, MakesWritesAndRemovesWhatIsStillItsOwn) {
  CreatedGroup group = make({folder("A"), file("A/data", 3), folder("Kept"), file("Kept/x", 0)});
  ASSERT_EQ(group.created.size(), 4u);
  // The pending files are keyed by the index of their entry, folders counted, so 1 is A/data and 3
  // would be Kept/x.
  auto open = backend.open(std::move(group.files.at(1)));
  ASSERT_TRUE(open) << open.error().message;
  std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
  ASSERT_TRUE(backend.write_at(*open, 0, bytes));
  std::ifstream in(dir + "/A/data");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
  // A file the upload did not make keeps Kept from being empty. The removal then takes Kept/x,
  // fails on Kept itself with ENOTEMPTY, and reports that one folder while A goes completely.
  std::ofstream(dir + "/Kept/by-user") << "x";
  std::vector<std::string> left = backend.discard_created(std::move(group.created));
  EXPECT_EQ(left,
            (std::vector<std::string>{"\"" + dir + "/Kept\": Directory not empty (os error 39)"}));
  EXPECT_FALSE(fs::exists(dir + "/A"));
  EXPECT_TRUE(fs::exists(dir + "/Kept/by-user"));
  EXPECT_FALSE(fs::exists(dir + "/Kept/x"));
}

TEST_F(FsUploadTest, ANameTakenBeforeCreationFailsWithWhatWasMadeSoFar) {
  fs::create_directory(dir + "/A");
  std::ofstream(dir + "/A/taken") << "user's";
  // B is made before the clash on "taken" is met, so the error has to hand back B, or the caller
  // could not remove it.
  auto made = backend.create(dir + "/A", std::vector{folder("B"), file("taken", 1)});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().failure.kind, Kind::DestinationExists);
  EXPECT_EQ(made.error().failure.message, "File exists (os error 17)");
  ASSERT_EQ(made.error().created.size(), 1u);
  EXPECT_EQ(made.error().created[0].relative_path, "B");
}

TEST_F(FsUploadTest, SetsTheModifiedTimeAndLeavesTheAccessTime) {
  CreatedGroup group = make({file("f", 1)});
  // Both times start at 1000 s, so an access time still at 1000 afterwards shows that only the
  // modified time was written.
  struct timespec old[2] = {{.tv_sec = 1000, .tv_nsec = 0}, {.tv_sec = 1000, .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/f").c_str(), old, 0), 0);
  auto open = backend.open(std::move(group.files.at(0)));
  ASSERT_TRUE(open);
  // Nanoseconds count forward from the second: -2 s plus 500000000 ns is 1.5 s before the epoch.
  ASSERT_TRUE(backend.set_modified(*open, FileTime{-2, 500000000}));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000);
  EXPECT_EQ(st.st_mtim.tv_sec, -2);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
}

TEST_F(FsUploadTest, AFileTooLargeUnderTheSizeLimit) {
  CreatedGroup group = make({file("big", 8192)});
  auto open = backend.open(std::move(group.files.at(0)));
  ASSERT_TRUE(open);
  // As Node does: the write then fails with EFBIG instead of the signal ending the process.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The first write
  // ends exactly at byte 4096 and fits; the second starts there and has no room.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::uint8_t> bytes(4096, 'x');
  // Both results are kept and judged only after the limit and signal handler are restored, since
  // an ASSERT returning early would leave them changed for later tests.
  auto first = backend.write_at(*open, 0, bytes);
  auto second = backend.write_at(*open, 4096, bytes);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_TRUE(first);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, Kind::Other);
  EXPECT_EQ(second.error().message, "The file is too large for the destination's file system.");
}

} // namespace
} // namespace filecourier
