#include "platform/security/codesign.h"
#include "platform/system/unique_fd.h"
#include "sim/testing/sim_root.h"

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::security::kTeamIdentifier;
using platform::security::package_signed_by;
using platform::security::process_signed_by;

std::string self_exe() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(ProcessSignedBy, MatchesTheRunningExecutableByFileIdentity) {
  sim::testing::SimRoot root;
  std::string exe = self_exe();
  std::string copy = root.at("/copy");
  std::filesystem::copy_file(exe, copy);
  std::string hard = root.at("/hard");
  bool have_hard_link = ::link(exe.c_str(), hard.c_str()) == 0; // fails across file systems
  std::string soft = root.at("/soft");
  std::filesystem::create_symlink(exe, soft);

  struct Case {
    std::string listing;
    bool expected;
  } cases[] = {
      {"", false},
      {"exe K2QW9ZV4RB " + exe + "\n", true},
      {"exe OTHERTEAM1 " + exe + "\n", false},
      {"pkg K2QW9ZV4RB " + exe + "\n", false},
      {"exe K2QW9ZV4RB " + copy + "\n", false},
      {"exe K2QW9ZV4RB " + soft + "\n", true},
      {"garbage\nexe K2QW9ZV4RB relative/path\nexe K2QW9ZV4RB " + exe + "\n", true},
  };
  for (const Case& c : cases) {
    root.write_file("/sim/codesign", c.listing);
    EXPECT_EQ(process_signed_by(::getpid(), ::getuid(), kTeamIdentifier), c.expected) << c.listing;
  }
  if (have_hard_link) {
    root.write_file("/sim/codesign", "exe K2QW9ZV4RB " + hard + "\n");
    EXPECT_TRUE(process_signed_by(::getpid(), ::getuid(), kTeamIdentifier));
  }
}

TEST(ProcessSignedBy, RefusesAnotherUserOrAProcessThatIsGone) {
  sim::testing::SimRoot root;
  root.write_file("/sim/codesign", "exe K2QW9ZV4RB " + self_exe() + "\n");
  EXPECT_FALSE(process_signed_by(::getpid(), ::getuid() + 1, kTeamIdentifier));
  EXPECT_FALSE(process_signed_by(0, ::getuid(), kTeamIdentifier));
  EXPECT_FALSE(process_signed_by(INT_MAX, ::getuid(), kTeamIdentifier));
}

TEST(PackageSignedBy, MatchesTheContentDigest) {
  sim::testing::SimRoot root;
  root.write_file("/pkg", "abc");
  platform::UniqueFd fd(::open(root.at("/pkg").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Case {
    std::string listing;
    bool expected;
  } cases[] = {
      {"", false},
      {"pkg K2QW9ZV4RB " + abc + "\n", true},
      {"pkg K2QW9ZV4RB BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n", true},
      {"pkg OTHERTEAM1 " + abc + "\n", false},
      {"exe K2QW9ZV4RB " + abc + "\n", false},
      {"pkg K2QW9ZV4RB " + abc.substr(1) + "\n", false},
  };
  for (const Case& c : cases) {
    root.write_file("/sim/codesign", c.listing);
    EXPECT_EQ(package_signed_by(fd.get(), kTeamIdentifier), c.expected) << c.listing;
  }
  platform::UniqueFd dir(::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_FALSE(package_signed_by(dir.get(), kTeamIdentifier));
}

} // namespace
