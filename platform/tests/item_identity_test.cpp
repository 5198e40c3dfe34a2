#include "platform/system/item_identity.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::identity_at;
using platform::identity_of;
using platform::ItemIdentity;

class ItemIdentityTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ident.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    folder_ = platform::UniqueFd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ItemIdentity identity(const char* name) const {
    auto item = identity_at(folder_.get(), name);
    EXPECT_TRUE(item) << name;
    return item ? item->identity : ItemIdentity{};
  }
  void make_file(const char* name) const {
    platform::UniqueFd fd(::openat(folder_.get(), name, O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(fd) << name;
  }

  // Items made within one tick of the file system's coarse clock share their birth time: waits,
  // watching the birth time of a probe, until the clock has moved past `birth`.
  void wait_for_clock_after(const platform::BirthTime& birth) const {
    for (;;) {
      make_file("probe");
      std::optional<platform::BirthTime> now = identity("probe").birth;
      ASSERT_EQ(::unlinkat(folder_.get(), "probe", 0), 0);
      if (!now || *now != birth)
        return;
    }
  }

  std::string dir_;
  platform::UniqueFd folder_;
};

TEST_F(ItemIdentityTest, OneFileThroughItsNameItsDescriptorAndAHardLink) {
  make_file("f");
  ASSERT_EQ(::linkat(folder_.get(), "f", folder_.get(), "g", 0), 0);
  platform::UniqueFd fd(::openat(folder_.get(), "f", O_RDONLY | O_CLOEXEC));
  auto through_fd = identity_of(fd.get());
  ASSERT_TRUE(through_fd);
  EXPECT_TRUE(through_fd->is_regular_file());
  EXPECT_EQ(through_fd->identity, identity("f"));
  EXPECT_EQ(identity("g"), identity("f"));
}

// The file system hands the freed inode number to the next item made (ext4 does so at once);
// the birth time still tells the two apart once the clock has moved on.
TEST_F(ItemIdentityTest, AnItemMadeAgainUnderTheSameInodeIsAnother) {
  struct Case {
    const char* what;
    bool folder;
  };
  for (const Case& c : {Case{"file", false}, Case{"folder", true}}) {
    SCOPED_TRACE(c.what);
    auto make = [&] {
      if (c.folder)
        ASSERT_EQ(::mkdirat(folder_.get(), "x", 0700), 0);
      else
        make_file("x");
    };
    make();
    ItemIdentity gone = identity("x");
    if (!gone.birth)
      GTEST_SKIP() << "this file system records no birth time";
    // Each time round, the item just removed is the one whose inode number may come back: other
    // processes making files meanwhile can take it first.
    bool reused = false;
    for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
      gone = identity("x");
      ASSERT_EQ(::unlinkat(folder_.get(), "x", c.folder ? AT_REMOVEDIR : 0), 0);
      wait_for_clock_after(*gone.birth);
      make();
      reused = identity("x").inode == gone.inode;
    }
    if (!reused)
      GTEST_SKIP() << "this file system did not hand the inode number out again";
    EXPECT_NE(identity("x"), gone);
    ASSERT_EQ(::unlinkat(folder_.get(), "x", c.folder ? AT_REMOVEDIR : 0), 0);
  }
}

TEST_F(ItemIdentityTest, ALinkIsItselfAndAMissingNameIsNotFound) {
  make_file("target");
  ASSERT_EQ(::symlinkat("target", folder_.get(), "link"), 0);
  auto link = identity_at(folder_.get(), "link");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->type, static_cast<std::uint32_t>(S_IFLNK));
  EXPECT_NE(link->identity, identity("target"));
  auto missing = identity_at(folder_.get(), "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ENOENT);
}

} // namespace
