// Moving to the Trash against real folders: the home trash for items on the home's device, the
// trash of a second mount's top folder (a tmpfs in a private mount namespace: each such case runs
// this program again under `unshare`), what the trash keeps about each item, the answers of the
// Trash and their kinds, a list that fails part-way, and a mounted volume's root, which neither
// goes to the Trash nor takes a new name.
#include "macos/handle.h"
#include "macos/rename.h"
#include "macos/trash.h"
#include "platform/system/paths.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filecourier {
namespace {

namespace fs = std::filesystem;
namespace fd = platform::foundation;

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The info file's lines but the date, and whether the date reads YYYY-MM-DDThh:mm:ss.
std::string info_without_date(const std::string& path, bool* dated) {
  std::istringstream in(read_all(path));
  std::string out, line;
  *dated = false;
  while (std::getline(in, line)) {
    if (line.starts_with("DeletionDate=")) {
      std::string date = line.substr(13);
      *dated = date.size() == 19 && date[4] == '-' && date[10] == 'T' && date[13] == ':';
      continue;
    }
    out += line + "\n";
  }
  return out;
}

// An error as the Trash makes it, with its description when `text` is given.
fd::NSErrorRef error_of(const char* domain, std::int64_t code, std::optional<std::string> text) {
  std::map<std::string, std::string> info;
  if (text)
    info[fd::kLocalizedDescriptionKey] = *text;
  return fd::NSError::errorWithDomain(domain, code, std::move(info));
}

struct AnswerCase {
  const char* name;
  fd::NSErrorRef error;
  Kind kind;
  std::string message;
};

class TrashAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TrashAnswer, BecomesItsKind) {
  const AnswerCase& c = GetParam();
  Failure failure = trash_failure(*c.error);
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_EQ(failure.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrashAnswer,
    ::testing::Values(
        AnswerCase{"cocoa_no_such_file", error_of(fd::kCocoaErrorDomain, 4, "gone"), Kind::NotFound,
                   "gone"},
        AnswerCase{"cocoa_read_no_such_file", error_of(fd::kCocoaErrorDomain, 260, "gone"),
                   Kind::NotFound, "gone"},
        AnswerCase{"cocoa_read_no_permission", error_of(fd::kCocoaErrorDomain, 257, "no"),
                   Kind::AccessDenied, "no"},
        AnswerCase{"cocoa_write_no_permission", error_of(fd::kCocoaErrorDomain, 513, "no"),
                   Kind::AccessDenied, "no"},
        AnswerCase{"cocoa_feature_unsupported", error_of(fd::kCocoaErrorDomain, 3328, "Cannot."),
                   Kind::Unsupported, "Cannot. There is no Trash there."},
        AnswerCase{"cocoa_other", error_of(fd::kCocoaErrorDomain, 640, "full"), Kind::Other,
                   "full"},
        AnswerCase{"posix_no_space", error_of(fd::kPosixErrorDomain, ENOSPC, "No space"),
                   Kind::InsufficientSpace, "No space"},
        AnswerCase{"posix_not_found", error_of(fd::kPosixErrorDomain, ENOENT, "gone"),
                   Kind::NotFound, "gone"},
        AnswerCase{"posix_cross_device", error_of(fd::kPosixErrorDomain, EXDEV, "across"),
                   Kind::Other, "across"},
        AnswerCase{"other_domain", error_of("NSOSStatusErrorDomain", -36, "io"), Kind::Other, "io"},
        AnswerCase{"no_description", error_of(fd::kCocoaErrorDomain, 513, std::nullopt),
                   Kind::AccessDenied, "error 513"}),
    sim::testing::CaseName());

class HomeTrash : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("XDG_DATA_HOME");
    home = platform::home_directory();
    fs::create_directories(home + "/Docs");
  }
  std::string make(const std::string& relative, std::string_view text = "x") {
    std::ofstream(home + "/" + relative) << text;
    return home + "/" + relative;
  }
  TrashOutcome trash(const std::vector<std::string>& paths) {
    std::vector<Handle> handles;
    for (const std::string& p : paths)
      handles.push_back(handle_from_path(p));
    return move_to_trash(handles);
  }

  sim::testing::SimRoot root;
  std::string home;
};

TEST_F(HomeTrash, KeepsTheItemAndItsOriginalPath) {
  std::string item = make("Docs/my notes é.txt", "kept");
  TrashOutcome outcome = trash({item});
  ASSERT_FALSE(outcome.failure) << outcome.failure->message;
  EXPECT_EQ(outcome.moved, 1u);
  const std::string trash = home + "/.local/share/Trash";
  EXPECT_FALSE(fs::exists(item));
  EXPECT_EQ(read_all(trash + "/files/my notes é.txt"), "kept");
  bool dated = false;
  std::string encoded = home + "/Docs/my%20notes%20%C3%A9.txt";
  EXPECT_EQ(info_without_date(trash + "/info/my notes é.txt.trashinfo", &dated),
            "[Trash Info]\nPath=" + encoded + "\n");
  EXPECT_TRUE(dated);
}

TEST_F(HomeTrash, ASecondItemOfTheSameNameGetsAnotherName) {
  fs::create_directories(home + "/Other");
  TrashOutcome outcome = trash({make("Docs/a", "first"), make("Other/a", "second")});
  ASSERT_FALSE(outcome.failure) << outcome.failure->message;
  const std::string trash = home + "/.local/share/Trash";
  EXPECT_EQ(read_all(trash + "/files/a"), "first");
  EXPECT_EQ(read_all(trash + "/files/a.2"), "second");
  EXPECT_TRUE(fs::exists(trash + "/info/a.2.trashinfo"));
}

TEST_F(HomeTrash, XdgDataHomeInsideTheSimulatedMacIsTheTrashesHome) {
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  TrashOutcome outcome = trash({make("Docs/a")});
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_FALSE(outcome.failure) << outcome.failure->message;
  EXPECT_TRUE(fs::exists(home + "/data/Trash/files/a"));
}

TEST_F(HomeTrash, ALinkGoesItselfNotItsTarget) {
  std::string target = make("Docs/target", "t");
  fs::create_symlink(target, home + "/Docs/link");
  TrashOutcome outcome = trash({home + "/Docs/link"});
  ASSERT_FALSE(outcome.failure) << outcome.failure->message;
  EXPECT_TRUE(fs::is_symlink(home + "/.local/share/Trash/files/link"));
  EXPECT_EQ(read_all(target), "t");
}

TEST_F(HomeTrash, AListStopsAtTheFirstItemThatCannotGo) {
  std::string first = make("Docs/one"), third = make("Docs/three");
  TrashOutcome outcome = trash({first, home + "/Docs/two", third});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.moved, 1u);
  EXPECT_EQ(outcome.failure->kind, Kind::NotFound);
  EXPECT_EQ(outcome.failure->message, home + "/Docs/two: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(third));
}

TEST_F(HomeTrash, AnEmptyListMovesNothing) {
  TrashOutcome outcome = trash({});
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.moved, 0u);
}

TEST_F(HomeTrash, TheRootIsAVolume) {
  TrashOutcome outcome = trash({"/"});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->kind, Kind::InvalidPath);
  EXPECT_EQ(outcome.failure->message, "/: a volume cannot be deleted from the file browser");
}

TEST_F(HomeTrash, TheTrashAnswersForAnItemGoneBeforeTheCall) {
  tl::expected<fd::FileUrl, fd::NSErrorRef> moved =
      fd::trash_item_at_url(fd::FileUrl{home + "/Docs/none", false});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error()->domain(), fd::kCocoaErrorDomain);
  EXPECT_EQ(moved.error()->code(), fd::kFileNoSuchFileError);
  EXPECT_EQ(trash_failure(*moved.error()).kind, Kind::NotFound);
}

// A second mount: what its top folder holds before the item goes, and where the item ends up
// (relative to the mount), or the failure's text after the item's path.
struct MountCase {
  const char* name;
  std::function<void(const std::string& top)> lay_out;
  std::string expected; ///< "{uid}" stands for the user's id
  bool read_only = false;
  std::optional<Kind> kind;
  /// A folder of the mount that holds the item, reached through a link in the home; none: the
  /// item lies in the top folder.
  const char* folder = nullptr;
  /// The item's original path as its info file records it (below the top folder).
  const char* original = "item";
};

std::string with_uid(std::string text) {
  if (std::size_t at = text.find("{uid}"); at != std::string::npos)
    text.replace(at, 5, std::to_string(::getuid()));
  return text;
}

class TrashOnAMount : public ::testing::TestWithParam<MountCase> {};

enum class Namespace { Inside, RanThere, Unavailable };

// Whether this process runs the current test inside a private mount namespace. Outside one, it
// runs this program again there for the current test alone (as root, a mount namespace of its
// own, where other users' ids still mean something; else as root of a user namespace of its own)
// and checks that the test passed there.
Namespace in_mount_namespace() {
  if (std::getenv("ZOL_IN_MOUNT_NAMESPACE") != nullptr)
    return Namespace::Inside;
  const std::string flags = ::geteuid() == 0 ? "-m" : "-Urm";
  int status = 0;
  sim::testing::run_program({"unshare", flags, "true"}, &status);
  if (status != 0)
    return Namespace::Unavailable;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string self = fs::read_symlink("/proc/self/exe");
  std::string out = sim::testing::run_program(
      {"unshare", flags, "env", "ZOL_IN_MOUNT_NAMESPACE=1", self,
       std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
      &status);
  EXPECT_EQ(status, 0) << out;
  return Namespace::RanThere;
}

// Runs the rest of the test only inside a private mount namespace.
#define ONLY_IN_A_MOUNT_NAMESPACE()                                                                \
  switch (in_mount_namespace()) {                                                                  \
  case Namespace::Unavailable:                                                                     \
    GTEST_SKIP() << "no private mount namespaces here";                                            \
  case Namespace::RanThere:                                                                        \
    return;                                                                                        \
  case Namespace::Inside:                                                                          \
    break;                                                                                         \
  }

// A tmpfs mounted at `top` for as long as the test runs.
class Mount {
public:
  explicit Mount(std::string top) : top_(std::move(top)) {
    fs::create_directories(top_);
    mounted_ = ::mount("tmpfs", top_.c_str(), "tmpfs", 0, "size=1m") == 0;
    EXPECT_TRUE(mounted_) << std::strerror(errno);
  }
  ~Mount() {
    if (mounted_)
      ::umount2(top_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

private:
  std::string top_;
  bool mounted_ = false;
};

TEST(MountedVolume, ItsRootCannotBeRenamedOrTrashed) {
  ONLY_IN_A_MOUNT_NAMESPACE();
  sim::testing::SimRoot root;
  const std::string top = root.at("/Volumes/Stick");
  Mount mount(top);
  ASSERT_TRUE(mount.mounted());
  std::vector<Handle> handles{handle_from_path(top)};
  TrashOutcome outcome = move_to_trash(handles);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->kind, Kind::InvalidPath);
  EXPECT_EQ(outcome.failure->message, top + ": a volume cannot be deleted from the file browser");
  tl::expected<void, Failure> renamed = rename_item(handles[0], "Other");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind, Kind::InvalidPath);
  EXPECT_EQ(renamed.error().message, "a volume cannot be renamed from the file browser");
}

TEST_P(TrashOnAMount, UsesTheTopFoldersTrash) {
  const MountCase& c = GetParam();
  ONLY_IN_A_MOUNT_NAMESPACE();
  sim::testing::SimRoot root;
  ::unsetenv("XDG_DATA_HOME");
  fs::create_directories(platform::home_directory());
  const std::string top = root.at("/Volumes/Stick");
  Mount mount(top);
  ASSERT_TRUE(mount.mounted());
  std::string item = top + "/item";
  if (c.folder) {
    fs::create_directories(top + "/" + c.folder);
    fs::create_directory_symlink(top + "/" + c.folder, platform::home_directory() + "/Stick");
    item = platform::home_directory() + "/Stick/item";
  }
  std::ofstream(item) << "on the stick";
  c.lay_out(top);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
    return;
  if (c.read_only) {
    ASSERT_EQ(::mount(nullptr, top.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
  }

  std::vector<Handle> handles{handle_from_path(item)};
  TrashOutcome outcome = move_to_trash(handles);
  if (c.kind) {
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind, *c.kind);
    EXPECT_EQ(outcome.failure->message, item + ": " + c.expected);
    EXPECT_TRUE(fs::exists(item));
  } else {
    ASSERT_FALSE(outcome.failure) << outcome.failure->message;
    const std::string trash = top + "/" + with_uid(c.expected);
    EXPECT_EQ(read_all(trash + "/files/item"), "on the stick");
    bool dated = false;
    EXPECT_EQ(info_without_date(trash + "/info/item.trashinfo", &dated),
              std::string("[Trash Info]\nPath=") + c.original + "\n");
    EXPECT_TRUE(dated);
  }
  // Never copied to the home trash across devices.
  EXPECT_FALSE(fs::exists(platform::home_directory() + "/.local/share/Trash/files/item"));
}

void make_folder(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0); // past the umask
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrashOnAMount,
    ::testing::Values(MountCase{"no_shared_trash", [](const std::string&) {}, ".Trash-{uid}", false,
                                std::nullopt},
                      MountCase{"shared_trash_with_the_sticky_bit",
                                [](const std::string& top) { make_folder(top + "/.Trash", 01777); },
                                ".Trash/{uid}", false, std::nullopt},
                      MountCase{"shared_trash_without_the_sticky_bit",
                                [](const std::string& top) { make_folder(top + "/.Trash", 0777); },
                                ".Trash-{uid}", false, std::nullopt},
                      MountCase{"shared_trash_a_link",
                                [](const std::string& top) {
                                  make_folder(top + "/elsewhere", 01777);
                                  fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash");
                                },
                                ".Trash-{uid}", false, std::nullopt},
                      MountCase{"own_folder_in_the_shared_trash_a_link",
                                [](const std::string& top) {
                                  make_folder(top + "/.Trash", 01777);
                                  make_folder(top + "/elsewhere", 0700);
                                  fs::create_directory_symlink(top + "/elsewhere",
                                                               top + "/.Trash/" +
                                                                   std::to_string(::getuid()));
                                },
                                ".Trash-{uid}", false, std::nullopt},
                      MountCase{"own_folder_of_another_user",
                                [](const std::string& top) {
                                  make_folder(top + "/.Trash", 01777);
                                  std::string own = top + "/.Trash/" + std::to_string(::getuid());
                                  make_folder(own, 0700);
                                  // Outside a user namespace of its own, that is, as root.
                                  if (::chown(own.c_str(), 65534, 65534) != 0)
                                    GTEST_SKIP() << "no other user's id can be given here";
                                },
                                ".Trash-{uid}", false, std::nullopt},
                      MountCase{"read_only_no_trash_there", [](const std::string&) {},
                                "“item” couldn’t be moved to the Trash. There is no Trash there.",
                                true, Kind::Unsupported},
                      MountCase{"reached_through_a_link_from_the_home", [](const std::string&) {},
                                ".Trash-{uid}", false, std::nullopt, "In a folder",
                                "In%20a%20folder/item"}),
    sim::testing::CaseName());

} // namespace
} // namespace filecourier
