#include "macos/walk.h"

#include "macos/file_times.h"
#include "macos/foundation.h"
#include "path_parts.h"
#include "platform/foundation/text.h"
#include "platform/system/file_status.h"
#include "platform/system/file_system_type.h"
#include "platform/system/unique_dir.h"
#include "platform/system/unique_fd.h"
#include "volume_name.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace filecourier {

namespace {

using platform::FileStatus;

constexpr std::string_view kNotUtf8 =
    "has a name that is not valid UTF-8, which a transfer cannot carry";

// Why a walk ends the whole build; none means it goes on.
enum class End { Cancelled, TooManyEntries, TooManyPathBytes };
using Outcome = std::optional<End>;

// Fixed per selected item.
struct WalkContext {
  std::uint64_t device = 0;        ///< of the selected item; 0 when it could not be examined
  bool carries_executable = false; ///< the item lies on an "hfs" or "apfs" file system
};

// The same item: a folder swapped for another item (a link above all) between the look at it and
// its opening is not the folder that was examined.
bool same_item(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode && (a.mode & S_IFMT) == (b.mode & S_IFMT);
}

std::string error_text(int number) { return IoError::system(number).text(); }

// No system call takes a path with a NUL byte in it. Only a selected item's path can hold one:
// the names below it come from folders.
bool passable(const std::string& path) { return path.find('\0') == std::string::npos; }

class Walk {
public:
  Walk(NameRules rules, const std::atomic<bool>& cancel) : rules_(rules), cancel_(cancel) {}

  /// One item: `name` opened relative to `at` (the selected item: its whole path, from the
  /// current folder); `absolute` and `relative` are its two paths.
  Outcome walk_path(int at, const char* name, const std::string& absolute,
                    const std::string& relative, int depth, const WalkContext& context);

  GroupBuilder builder;

private:
  enum class Look { Done, Again };

  Look examine(int at, const char* name, const std::string& absolute, const std::string& relative,
               int depth, const WalkContext& context, Outcome& outcome);
  Look add_folder(int at, const char* name, const FileStatus& examined, const std::string& absolute,
                  const std::string& relative, int depth, const WalkContext& context,
                  Outcome& outcome);
  Outcome walk_entries(platform::UniqueDir folder, const std::string& absolute,
                       const std::string& relative, int depth, const WalkContext& context);
  Outcome add(const std::string& absolute, const std::string& relative, bool is_folder,
              const FileStatus& status, bool executable, bool& taken);

  NameRules rules_;
  const std::atomic<bool>& cancel_;
};

Outcome Walk::walk_path(int at, const char* name, const std::string& absolute,
                        const std::string& relative, int depth, const WalkContext& context) {
  if (cancel_.load())
    return End::Cancelled;
  std::string_view last = std::string_view(relative).substr(relative.rfind('/') + 1);
  if (std::optional<std::string_view> broken = rules_.check(last)) {
    builder.skip(relative, *broken);
    return std::nullopt;
  }
  if (relative.size() > kMaxRelativePathBytes) {
    builder.skip(relative, "has a path too long for a copy");
    return std::nullopt;
  }
  if (depth > kMaxDepth) {
    builder.skip(relative, "is nested too deeply");
    return std::nullopt;
  }
  // An item that changed between the look and the opening is looked at once more: what it is
  // now decides, a link above all.
  Outcome outcome;
  if (examine(at, name, absolute, relative, depth, context, outcome) == Look::Again &&
      examine(at, name, absolute, relative, depth, context, outcome) == Look::Again)
    builder.skip(relative, "changed while the copy was looking at it");
  return outcome;
}

Walk::Look Walk::examine(int at, const char* name, const std::string& absolute,
                         const std::string& relative, int depth, const WalkContext& context,
                         Outcome& outcome) {
  if (depth == 1 && !passable(absolute)) {
    builder.skip(relative, "the path holds a NUL byte");
    return Look::Done;
  }
  tl::expected<FileStatus, int> status = platform::file_status_at(at, name, /*follow=*/false);
  if (!status) {
    builder.skip(relative, error_text(status.error()));
    return Look::Done;
  }
  mode_t type = status->mode & S_IFMT;
  if (type == S_IFLNK) {
    builder.skip(relative, "is a link, which a copy does not follow");
  } else if ((status->flags & platform::kSfDataless) != 0) {
    builder.skip(relative, "is in iCloud but not downloaded to this Mac, and downloading it "
                           "could take longer than a copy can wait");
  } else if (type == S_IFREG) {
    // Only whether it can be read: the descriptor goes again at once.
    platform::UniqueFd file(
        ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
      builder.skip(relative, "could not be opened to read: " + error_text(errno));
      return Look::Done;
    }
    file.reset();
    bool executable = context.carries_executable && (status->mode & S_IXUSR) != 0;
    bool taken = false;
    outcome = add(absolute, relative, /*is_folder=*/false, *status, executable, taken);
  } else if (type == S_IFDIR) {
    return add_folder(at, name, *status, absolute, relative, depth, context, outcome);
  } else {
    builder.skip(relative, "is not a file or folder");
  }
  return Look::Done;
}

Walk::Look Walk::add_folder(int at, const char* name, const FileStatus& examined,
                            const std::string& absolute, const std::string& relative, int depth,
                            const WalkContext& context, Outcome& outcome) {
  if (depth > 1 && examined.device != context.device) {
    builder.skip(relative, "is another volume, which a copy does not cross into");
    return Look::Done;
  }
  if (is_package(absolute)) {
    builder.skip(relative, "is an app or other package, which would not work once copied; "
                           "compress it into a zip first and copy the zip");
    return Look::Done;
  }
  platform::UniqueFd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    int error = errno;
    // ENOTDIR (ELOOP elsewhere) for what is no folder now: a link put in its place, say.
    if (error == ENOTDIR || error == ELOOP)
      return Look::Again;
    builder.skip(relative, error_text(error));
    return Look::Done;
  }
  tl::expected<FileStatus, int> opened = platform::file_status(fd.get());
  if (!opened || !same_item(*opened, examined))
    return Look::Again;
  tl::expected<platform::UniqueDir, int> folder = platform::directory_stream(std::move(fd));
  if (!folder) {
    builder.skip(relative, error_text(folder.error()));
    return Look::Done;
  }
  bool taken = false;
  outcome = add(absolute, relative, /*is_folder=*/true, examined, /*executable=*/false, taken);
  if (!outcome && taken)
    outcome = walk_entries(std::move(*folder), absolute, relative, depth, context);
  return Look::Done;
}

Outcome Walk::walk_entries(platform::UniqueDir folder, const std::string& absolute,
                           const std::string& relative, int depth, const WalkContext& context) {
  int at = ::dirfd(folder.get());
  std::string child_absolute;
  std::string child_relative;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) {
      if (errno != 0)
        builder.skip(relative + "/\xE2\x80\xA6",
                     "the rest of the folder could not be listed: " + error_text(errno));
      return std::nullopt;
    }
    std::string_view name(entry->d_name);
    if (name == "." || name == "..")
      continue;
    if (!platform::foundation::is_valid_utf8(name)) {
      builder.skip(relative + "/" + platform::foundation::lossy_utf8(name), kNotUtf8);
      continue;
    }
    child_absolute = join_path(absolute, name);
    child_relative.assign(relative).append("/").append(name);
    if (Outcome end =
            walk_path(at, entry->d_name, child_absolute, child_relative, depth + 1, context))
      return end;
  }
}

Outcome Walk::add(const std::string& absolute, const std::string& relative, bool is_folder,
                  const FileStatus& status, bool executable, bool& taken) {
  switch (builder.add_file_or_folder(relative, is_folder, is_folder ? 0 : status.size,
                                     modified_millis(status), executable,
                                     handle_from_path(absolute))) {
  case GroupBuilder::Added::Added:
    taken = true;
    return std::nullopt;
  case GroupBuilder::Added::LeftOut:
    return std::nullopt;
  case GroupBuilder::Added::EntryLimit:
    return End::TooManyEntries;
  case GroupBuilder::Added::PathBytesLimit:
    return End::TooManyPathBytes;
  }
  return std::nullopt;
}

WalkContext context_of(const std::string& path) {
  WalkContext context;
  if (!passable(path))
    return context;
  if (auto status = platform::file_status_at(AT_FDCWD, path.c_str(), /*follow=*/false))
    context.device = status->device;
  if (auto type = platform::file_system_type_name(path))
    context.carries_executable = *type == "hfs" || *type == "apfs";
  return context;
}

// The name the selected item enters the group under; none when it was skipped.
std::optional<std::string> top_name(const std::string& path, GroupBuilder& builder) {
  using platform::foundation::lossy_utf8;
  if (std::optional<std::string_view> last = last_component(path)) {
    if (platform::foundation::is_valid_utf8(*last))
      return std::string(*last);
    builder.skip(lossy_utf8(path), kNotUtf8);
    return std::nullopt;
  }
  // The root of a volume, such as "/".
  std::optional<std::string> finder_name = localized_name(path);
  std::optional<std::string> name = finder_name ? volume_top_name(*finder_name) : std::nullopt;
  if (!name)
    builder.skip(lossy_utf8(path), "is a volume whose name could not be found");
  return name;
}

Failure ended(End end) {
  switch (end) {
  case End::Cancelled:
    return Failure(Kind::Cancelled, "the copy was cancelled");
  case End::TooManyEntries:
    return Failure(Kind::InvalidPath, "the selection has more than " +
                                          std::to_string(kMaxGroupEntries) +
                                          " items, more than one copy can take");
  case End::TooManyPathBytes:
    break;
  }
  return Failure(Kind::InvalidPath,
                 "the names in the selection are longer together than one copy can take");
}

Failure nothing_usable(const std::vector<Skipped>& skipped) {
  std::vector<std::string> texts;
  texts.reserve(skipped.size());
  for (const Skipped& s : skipped)
    texts.push_back(s.path + ": " + s.reason);
  return Failure(Kind::Other, "nothing selected could be copied (" + list_some(texts) + ")");
}

} // namespace

tl::expected<GroupBuilder, Failure> build_group(std::span<const Handle> selection, NameRules rules,
                                                const std::atomic<bool>& cancel) {
  Walk walk(rules, cancel);
  for (const Handle& handle : selection) {
    tl::expected<std::string, IoError> path = path_from_handle(handle);
    if (!path) {
      walk.builder.skip("a selected item", path.error().text());
      continue;
    }
    WalkContext context = context_of(*path);
    std::optional<std::string> name = top_name(*path, walk.builder);
    if (!name)
      continue;
    if (Outcome end = walk.walk_path(AT_FDCWD, path->c_str(), *path, *name, 1, context))
      return tl::unexpected(ended(*end));
  }
  if (walk.builder.entries.empty() && !walk.builder.skipped.empty())
    return tl::unexpected(nothing_usable(walk.builder.skipped));
  return std::move(walk.builder);
}

} // namespace filecourier
