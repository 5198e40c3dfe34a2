// The group build's walk over real folders: what it takes, what it leaves out and why, its limits,
// other volumes, and folders swapped for links while it runs.
#include "fixtures/open_gate.h"
#include "macos/handle.h"
#include "macos/walk.h"
#include "platform/system/unique_fd.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace filecourier {
namespace {

namespace fs = std::filesystem;

// Makes the file or empties one that is there. A failed ASSERT returns only from this helper, so
// the test goes on with the failure recorded.
void touch(const std::string& path, const std::string& text = "") {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd) << path;
  ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::vector<Handle> handles_of(const std::vector<std::string>& paths) {
  std::vector<Handle> out;
  for (const std::string& p : paths)
    out.push_back(handle_from_path(p));
  return out;
}

// Sorted because the walk takes entries in the order the file system lists them, which differs
// between systems. The trailing slash lets one comparison also check what was taken as a folder.
std::vector<std::string> paths_of(const GroupBuilder& group) {
  std::vector<std::string> out;
  for (const TransferEntry& e : group.entries)
    out.push_back(e.path + (e.is_folder ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

// Path and reason are joined into one text, so a test checks that each item was left out for the
// right reason and not only that it is missing.
std::vector<std::string> skips_of(const GroupBuilder& group) {
  std::vector<std::string> out;
  for (const Skipped& s : group.skipped)
    out.push_back(s.path + ": " + s.reason);
  std::sort(out.begin(), out.end());
  return out;
}

// The flag is never raised here, so an error from this helper comes from the selection itself and
// not from a cancel.
tl::expected<GroupBuilder, Failure> build(const std::vector<std::string>& selection,
                                          bool windows = true) {
  std::atomic<bool> cancel{false};
  return build_group(handles_of(selection), NameRules{.windows = windows}, cancel);
}

const std::string kLink = "is a link, which a copy does not follow";

// A chain of folders below `top` (made, with the folders above it) whose names make `bytes` of
// relative path from `top`'s name of `top_name` bytes; a descriptor of the last one. Made through
// descriptors: the whole path may be longer than the system takes.
platform::UniqueFd chain(const std::string& top, std::size_t top_name, std::size_t bytes) {
  fs::create_directories(top);
  platform::UniqueFd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t length = top_name; length < bytes;) {
    // Each round adds a slash and a name of at most 200 bytes, and the last name is cut to fit.
    // From 1 to 4094 bytes that is 20 rounds of 201, reaching 4021, and then a name of 72. The
    // lengths must not leave exactly one byte over, which would ask for an empty name.
    std::string name(std::min<std::size_t>(200, bytes - length - 1), 'n');
    EXPECT_EQ(::mkdirat(at.get(), name.c_str(), 0755), 0);
    at = platform::UniqueFd(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    length += 1 + name.size();
  }
  return at;
}

// The lists cover everything: an item that is neither taken nor reported as skipped makes the case
// fail, as does one reported twice.
struct WalkCase {
  const char* name;
  std::function<void(const std::string& dir)> make; ///< makes the tree under `dir`
  std::vector<std::string> selection;               ///< below `dir`
  bool windows;
  std::vector<std::string> entries; ///< relative paths, folders with a trailing "/", sorted
  std::vector<std::string> skipped; ///< "path: reason", sorted
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, TakesAndLeavesOut) {
  const WalkCase& c = GetParam();
  sim::testing::SimRoot sim;
  std::string dir = sim.at("/w");
  fs::create_directories(dir);
  c.make(dir);
  std::vector<std::string> selection;
  // The selection is given as full paths, but the entries start at the selected item's own name:
  // dir/F is reported as "F/", without the folders above it.
  for (const std::string& s : c.selection)
    selection.push_back(dir + "/" + s);
  auto group = build(selection, c.windows);
  ASSERT_TRUE(group) << group.error().message;
  EXPECT_EQ(paths_of(*group), c.entries);
  EXPECT_EQ(skips_of(*group), c.skipped);
}

// What lies below an item that is left out is not reported separately: the package's Contents
// folder and the files behind a linked folder are in neither list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Walk,
    ::testing::Values(
        WalkCase{"links_inside_are_left_out",
                 [](const std::string& d) {
                   // One link points at a folder and one at a file, and both targets are inside
                   // the selection. They are left out all the same, while the targets themselves
                   // are taken once, under their real paths.
                   fs::create_directories(d + "/F/sub");
                   touch(d + "/F/sub/a.txt", "abc");
                   fs::create_directory_symlink(d + "/F/sub", d + "/F/to-sub");
                   fs::create_symlink("a.txt", d + "/F/sub/to-a");
                 },
                 {"F"},
                 true,
                 {"F/", "F/sub/", "F/sub/a.txt"},
                 {"F/sub/to-a: " + kLink, "F/to-sub: " + kLink}},
        WalkCase{"packages_fifos_and_names_not_utf8",
                 [](const std::string& d) {
                   fs::create_directories(d + "/F/Tool.app/Contents");
                   ::mkfifo((d + "/F/pipe").c_str(), 0644);
                   // A lone E9 byte is not valid UTF-8. The report has to be valid text, so it
                   // shows the replacement character U+FFFD, bytes EF BF BD, in its place.
                   touch(d + "/F/caf\xE9");
                   touch(d + "/F/ok");
                 },
                 {"F"},
                 true,
                 {"F/", "F/ok"},
                 {"F/Tool.app: is an app or other package, which would not work once copied; "
                  "compress it into a zip first and copy the zip",
                  "F/caf\xEF\xBF\xBD: has a name that is not valid UTF-8, which a transfer "
                  "cannot carry",
                  "F/pipe: is not a file or folder"}},
        WalkCase{"posix_takes_what_windows_refuses_and_both_refuse_a_colon",
                 [](const std::string& d) {
                   // The same tree tests both sides of the switch: without the Windows rules "a<b"
                   // passes, while the colon is refused in either setting.
                   fs::create_directories(d + "/F");
                   touch(d + "/F/a<b");
                   touch(d + "/F/a:b");
                 },
                 {"F"},
                 false,
                 {"F/", "F/a<b"},
                 {"F/a:b: has \":\" or \"\\\" in its name, which the file browser does not allow"}},
        WalkCase{"windows_rules_by_default",
                 [](const std::string& d) {
                   fs::create_directories(d + "/F");
                   // One name fails for a character and the other for a reserved word, which
                   // counts even with an extension: CON.txt is refused like CON.
                   touch(d + "/F/a<b");
                   touch(d + "/F/CON.txt");
                 },
                 {"F"},
                 true,
                 {"F/"},
                 {"F/CON.txt: has a name Windows reserves for a device",
                  "F/a<b: has one of < > \" | ? * in its name, which Windows does not allow"}},
        WalkCase{"depth_64_is_taken_and_65_is_not",
                 [](const std::string& d) {
                   std::string p = d + "/F";
                   // F itself is depth 1, so starting at 2 adds 63 folders and the path ends at
                   // depth 64. The folder "deeper" is then the 65th level and the only one
                   // refused.
                   for (int depth = 2; depth <= 64; ++depth)
                     p += "/d";
                   fs::create_directories(p + "/deeper");
                 },
                 {"F"},
                 true,
                 [] {
                   std::vector<std::string> out;
                   std::string p = "F";
                   out.push_back(p + "/");
                   for (int depth = 2; depth <= 64; ++depth)
                     out.push_back((p += "/d") + "/");
                   std::sort(out.begin(), out.end());
                   return out;
                 }(),
                 {"F" +
                  [] {
                    std::string s;
                    for (int depth = 2; depth <= 64; ++depth)
                      s += "/d";
                    return s;
                  }() +
                  "/deeper: is nested too deeply"}}),
    sim::testing::CaseName());

// Makes `count` empty files named by `name(i)` in the folder open at `folder`.
void files_in(int folder, int count, const std::function<std::string(int)>& name) {
  // The descriptor is a temporary of the loop's statement and is not collected, so even 99999
  // files do not use up the process's open files.
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(platform::UniqueFd(
        ::openat(folder, name(i).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)));
}

platform::UniqueFd folder_at(const std::string& path) {
  fs::create_directories(path);
  return platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(WalkLimits, APathOf4096BytesIsTakenAnd4097IsNot) {
  sim::testing::SimRoot sim;
  // The chain ends at 4094 bytes, so the slash and "a" bring the path to 4096, and the slash and
  // "bb" to 4097.
  platform::UniqueFd last = chain(sim.at("/F"), 1, 4094);
  files_in(last.get(), 1, [](int) { return "a"; });
  files_in(last.get(), 1, [](int) { return "bb"; });
  auto group = build({sim.at("/F")});
  ASSERT_TRUE(group);
  // The next lines read the last element, which an empty list does not have. The file is last
  // because it lies below every folder of the chain.
  ASSERT_FALSE(group->entries.empty());
  EXPECT_EQ(group->entries.back().path.size(), 4096u);
  EXPECT_FALSE(group->entries.back().is_folder);
  ASSERT_EQ(group->skipped.size(), 1u);
  EXPECT_EQ(group->skipped[0].path.size(), 4097u);
  EXPECT_EQ(group->skipped[0].reason, "has a path too long for a copy");
}

TEST(WalkLimits, The100001stEntryEndsTheBuild) {
  sim::testing::SimRoot sim;
  platform::UniqueFd folder = folder_at(sim.at("/F"));
  // With the folder this makes exactly 100000 entries, which must still pass. One file more fails
  // the whole build instead of being listed as skipped.
  files_in(folder.get(), 99999, [](int i) { return std::to_string(i); });
  EXPECT_EQ(build({sim.at("/F")}).value().entries.size(), 100000u); // the folder and its files
  files_in(folder.get(), 1, [](int) { return "one more"; });
  auto group = build({sim.at("/F")});
  ASSERT_FALSE(group);
  EXPECT_EQ(group.error().kind, Kind::InvalidPath);
  EXPECT_EQ(group.error().message,
            "the selection has more than 100000 items, more than one copy can take");
}

TEST(WalkLimits, PathBytesTogetherEndTheBuild) {
  sim::testing::SimRoot sim;
  // Files of about 4000 bytes of path each: 33554432 bytes are reached at about 8400 of them.
  platform::UniqueFd last = chain(sim.at("/F"), 1, 3800);
  // A path here is 3800 + 1 + 190 bytes and up to 4 digits, 3995 at most. That keeps each one
  // under 4096 and the count far below 100000, so only the sum can end the build: 8500 files take
  // more than 33900000 bytes.
  files_in(last.get(), 8500, [](int i) { return std::string(190, 'f') + std::to_string(i); });
  auto group = build({sim.at("/F")});
  ASSERT_FALSE(group);
  EXPECT_EQ(group.error().kind, Kind::InvalidPath);
  EXPECT_EQ(group.error().message,
            "the names in the selection are longer together than one copy can take");
}

TEST(WalkNames, OfTwoNamesApartFromCaseTheOneMetSecondIsLeftOut) {
  sim::testing::SimRoot sim;
  fs::create_directories(sim.at("/F"));
  touch(sim.at("/F/a.txt"));
  touch(sim.at("/F/A.TXT"));
  // Which of the two names is met first depends on the file system, so the test reads the folder's
  // order beforehand and derives from it which one is expected to be taken.
  std::vector<std::string> met;
  for (const auto& entry : fs::directory_iterator(sim.at("/F")))
    met.push_back(entry.path().filename().string()); // the system's order, as the walk meets it
  auto group = build({sim.at("/F")});
  ASSERT_TRUE(group);
  EXPECT_EQ(paths_of(*group), (std::vector<std::string>{"F/", "F/" + met[0]}));
  EXPECT_EQ(skips_of(*group),
            std::vector<std::string>{"F/" + met[1] +
                                     ": has the same name as another item in the copy apart from "
                                     "case or accents, which the other computer would take for "
                                     "the same item"});
}

TEST(WalkNames, APathWithANulByteMeetsTheChecksInTheirOrder) {
  sim::testing::SimRoot sim;
  fs::create_directories(sim.at("/F"));
  // In the last component the name rules find a control character; above it the path cannot be
  // examined.
  const std::string in_name("/a\0b", 4);
  // The lengths are given because a plain literal would end at the NUL byte. Here the NUL is in a
  // middle component, so the last one is a valid "c", and the name rules alone would find nothing
  // wrong.
  const std::string above(sim.at("/a") + std::string("\0b/c", 4));
  // The good folder comes last to show that neither bad path ends the build: both are skipped, and
  // the walk goes on to F.
  auto group = build({in_name, above, sim.at("/F")});
  ASSERT_TRUE(group) << group.error().message;
  EXPECT_EQ(paths_of(*group), std::vector<std::string>{"F/"});
  ASSERT_EQ(group->skipped.size(), 2u);
  EXPECT_EQ(group->skipped[0].path, std::string("a\0b", 3));
  EXPECT_EQ(group->skipped[0].reason, "has a control character in its name");
  EXPECT_EQ(group->skipped[1].path, "c");
  EXPECT_EQ(group->skipped[1].reason, "the path holds a NUL byte");
  // The cancel flag comes before both.
  std::atomic<bool> cancel{true};
  // This path would be skipped by the calls above, so an error of kind Cancelled shows that the
  // flag is read before the path is examined.
  auto cancelled = build_group(handles_of({above}), NameRules{}, cancel);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, Kind::Cancelled);
}

TEST(WalkCancel, ARaisedFlagEndsTheBuildAtItsFirstItem) {
  sim::testing::SimRoot sim;
  fs::create_directories(sim.at("/F"));
  // Raised before the build starts, so the result does not depend on timing between threads.
  std::atomic<bool> cancel{true};
  auto group = build_group(handles_of({sim.at("/F")}), NameRules{}, cancel);
  ASSERT_FALSE(group);
  EXPECT_EQ(group.error().kind, Kind::Cancelled);
  EXPECT_EQ(group.error().message, "the copy was cancelled");
}

TEST(WalkExecutable, OnlyWhereTheFileSystemCarriesTheBits) {
  sim::testing::SimRoot sim;
  fs::create_directories(sim.at("/Mac/F"));
  touch(sim.at("/Mac/F/tool"));
  ::chmod(sim.at("/Mac/F/tool").c_str(), 0755);
  // Builds anew on each call, so a changed file system type takes effect. The folder is entry 0
  // and the tool entry 1; the size is checked first so that a missing entry gives false instead of
  // a read past the end.
  auto executable = [&] {
    auto group = build({sim.at("/Mac/F")});
    EXPECT_TRUE(group);
    return group && group->entries.size() == 2 && group->entries[1].executable;
  };
  // The file has mode 0755, but no type is set for its volume yet, so the bits are not relied on.
  EXPECT_FALSE(executable());
  // "msdos" stands for a type that does not carry the bits, and "apfsx" shows that the whole name
  // must match, not just its beginning.
  for (const char* type : {"apfs", "hfs", "msdos", "apfsx"}) {
    sim.set_state("fileSystemTypes", "{\"" + sim.at("/Mac") + "\":\"" + type + "\"}");
    EXPECT_EQ(executable(), std::string_view(type) == "apfs" || std::string_view(type) == "hfs")
        << type;
  }
}

// Runs `body` in a child process with a mount namespace of its own (and, without root, a user
// namespace), where it may mount; the child's exit status 0 is success.
void in_mount_namespace(const std::function<void()>& body) {
  // Both ids are read before unshare: in a new user namespace without a mapping they would read as
  // the overflow ids, and the maps written below need the real ones.
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Mounting needs privileges. Root has them and needs only the mount namespace; another user
    // gets them inside a user namespace of its own.
    int flags = CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER);
    // Status 77 is this helper's sign that the system does not allow the set-up, which the parent
    // turns into a skipped test instead of a failed one.
    if (::unshare(flags) != 0)
      ::_exit(77);
    if (uid != 0) {
      auto write = [](const char* file, const std::string& text) {
        platform::UniqueFd fd(::open(file, O_WRONLY | O_CLOEXEC));
        return fd &&
               ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
      };
      // The order matters: a process without privileges may write gid_map only after setgroups is
      // denied. Each map has one line giving the caller's own id the id 0 inside.
      if (!write("/proc/self/setgroups", "deny") ||
          !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        ::_exit(77);
    }
    // Made private for the whole tree, so that what the child mounts does not spread to the
    // namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(77);
    // Failures in the body are recorded in the child's copy of the test state, which the parent
    // never sees, so they are passed on as status 1. The child leaves by _exit, which runs no
    // destructors and so keeps it from cleaning up folders the parent still uses.
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status, so a crash in the body counts as a failure and
  // is not mistaken for a skip.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs `body` with a small tmpfs mounted at `path` (made first), in a mount namespace of its own.
void on_tmpfs(const std::string& path, const std::function<void()>& body) {
  // The folder is made before the fork and exists for both processes, but the mount on it is seen
  // only by the child.
  fs::create_directories(path);
  in_mount_namespace([&] {
    // Asserted inside the child: if the mount fails, the body does not run against the plain
    // folder underneath, and the failure reaches the parent through the exit status.
    ASSERT_EQ(::mount("none", path.c_str(), "tmpfs", 0, "size=1m"), 0);
    body();
    ::umount(path.c_str());
  });
}

TEST(WalkVolumes, AMountPointInsideIsLeftOutAndOneSelectedIsWalked) {
  sim::testing::SimRoot sim;
  on_tmpfs(sim.at("/F/disk"), [&] {
    // Written after the mount, so this file is on the other volume while "here" is on the one that
    // holds F.
    touch(sim.at("/F/disk/on-disk"));
    touch(sim.at("/F/here"));
    auto inside = build({sim.at("/F")});
    ASSERT_TRUE(inside);
    EXPECT_EQ(paths_of(*inside), (std::vector<std::string>{"F/", "F/here"}));
    EXPECT_EQ(
        skips_of(*inside),
        (std::vector<std::string>{"F/disk: is another volume, which a copy does not cross into"}));
    // Crossing is refused relative to the volume of the selected item, so the same mount point is
    // walked normally when it is the selection itself.
    auto selected = build({sim.at("/F/disk")});
    ASSERT_TRUE(selected);
    EXPECT_EQ(paths_of(*selected), (std::vector<std::string>{"disk/", "disk/on-disk"}));
  });
}

TEST(WalkTimes, ATimeTooFarAheadForMillisecondsInAnIntegerIsKept) {
  sim::testing::SimRoot sim;
  // tmpfs keeps any 64-bit time; the file systems of most disks keep none this far ahead.
  on_tmpfs(sim.at("/T"), [&] {
    touch(sim.at("/T/late"));
    // 2^62 seconds fit in a 64-bit integer, but 1000 times as many milliseconds do not, so a build
    // that computed in integers would overflow here.
    constexpr std::int64_t kSeconds = std::int64_t{1} << 62;
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = 0},
                               {.tv_sec = kSeconds, .tv_nsec = 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sim.at("/T/late").c_str(), times, 0), 0);
    auto group = build({sim.at("/T/late")});
    ASSERT_TRUE(group);
    ASSERT_EQ(group->entries.size(), 1u);
    // The expected value is computed in double as well. At this size neighbouring doubles are far
    // more than 250 apart, so the milliseconds are lost in rounding, and the comparison holds
    // because both sides round alike.
    EXPECT_EQ(group->entries[0].modified, static_cast<double>(kSeconds) * 1000 + 250);
  });
}

using testing::OpenGate;

TEST(WalkSwaps, AFolderSwappedForALinkWhileItIsWalkedIsNotFollowed) {
  sim::testing::SimRoot sim;
  // F/A/B holds the trigger, opened first in B's order, and ten files walked after it.
  fs::create_directories(sim.at("/F/A/B"));
  // The tree outside also has a folder B, so that F/A/B still leads somewhere once A has become a
  // link. Its files have other names, which would give away a walk that went there.
  fs::create_directories(sim.at("/elsewhere/B"));
  for (int i = 0; i < 10; ++i) {
    touch(sim.at("/F/A/B/f" + std::to_string(i)));
    touch(sim.at("/elsewhere/B/outside" + std::to_string(i)));
  }
  // The swap has to come after the walk has entered B but before it has taken the files, so the
  // gate is set on the file listed first.
  std::string trigger;
  for (const auto& entry : fs::directory_iterator(sim.at("/F/A/B")))
    if (trigger.empty())
      trigger = entry.path().filename().string(); // the system's order, as the walk meets it
  auto gate = std::make_unique<OpenGate>(sim.at("/F/A/B/" + trigger));
  if (!*gate)
    GTEST_SKIP() << "no fanotify permission events here";
  // The swap needs a thread of its own, because the build runs on this one and waits at the
  // trigger while its opening is held.
  std::thread swapper([&] {
    EXPECT_TRUE(gate->hold_open_while([&] {
      // A and then F, the selected folder itself, become links to a tree beside them.
      fs::rename(sim.at("/F/A"), sim.at("/A.real"));
      fs::create_directory_symlink(sim.at("/elsewhere"), sim.at("/F/A"));
      fs::rename(sim.at("/F"), sim.at("/F.real"));
      fs::create_directory_symlink(sim.at("/elsewhere"), sim.at("/F"));
    }));
  });
  auto group = build({sim.at("/F")});
  // Joined before any ASSERT: returning from the test with the thread still joinable would end the
  // whole process.
  swapper.join();
  ASSERT_TRUE(group);
  // The walk must stay in the folders it had entered: all ten files of the real B under their old
  // paths, none from outside, and nothing reported as a link.
  std::vector<std::string> expected = {"F/", "F/A/", "F/A/B/"};
  for (int i = 0; i < 10; ++i)
    expected.push_back("F/A/B/f" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths_of(*group), expected);
  EXPECT_EQ(skips_of(*group), std::vector<std::string>{});
}

} // namespace
} // namespace filecourier
