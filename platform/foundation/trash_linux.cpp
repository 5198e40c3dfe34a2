#include "platform/foundation/trash.h"

#include "platform/system/fd_io.h"
#include "platform/system/path_below.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation {

namespace {

// Every folder of a trash is opened without following a link, so a link planted in its place
// never sends an item elsewhere.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kInfoFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Names tried for one item: "name", "name.2", "name.3", ...
constexpr int kMaxNames = 1000;

NSErrorRef cocoa(CocoaError code, std::string text) {
  return NSError::errorWithDomain(kCocoaErrorDomain, code,
                                  {{kLocalizedDescriptionKey, std::move(text)}});
}

NSErrorRef posix(int error) {
  return NSError::errorWithDomain(
      kPosixErrorDomain, error,
      {{kLocalizedDescriptionKey,
        std::string("The operation couldn’t be completed. ") + std::strerror(error)}});
}

std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folder_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// What Foundation says for a failure of the item itself.
NSErrorRef item_error(int error, std::string_view path) {
  std::string name = "“" + std::string(last_name(path)) + "”";
  switch (error) {
  case ENOENT:
    return cocoa(kFileNoSuchFileError,
                 name + " couldn’t be moved to the Trash because it doesn’t exist.");
  case EACCES:
  case EPERM:
    return cocoa(kFileWriteNoPermissionError,
                 "You don’t have permission to move " + name + " to the Trash.");
  default:
    return posix(error);
  }
}

NSErrorRef no_trash(std::string_view path) {
  return cocoa(kFeatureUnsupportedError,
               "“" + std::string(last_name(path)) + "” couldn’t be moved to the Trash.");
}

// The folder `name` in `at`, made (mode 0700) when it is missing and `create` is set.
tl::expected<UniqueFd, int> open_folder(int at, const std::string& name, bool create) {
  for (bool made = false;;) {
    int fd = ::openat(at, name.c_str(), kFolderFlags);
    if (fd >= 0)
      return UniqueFd(fd);
    if (errno == EINTR)
      continue;
    if (errno != ENOENT || !create || made)
      return tl::unexpected(errno);
    if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST)
      return tl::unexpected(errno);
    made = true;
  }
}

bool owned_by_user(const UniqueFd& folder) {
  struct stat st {};
  return ::fstat(folder.get(), &st) == 0 && st.st_uid == ::getuid();
}

// One trash: its "files" and "info" folders, open.
struct Trash {
  std::string path;
  UniqueFd files;
  UniqueFd info;
};

tl::expected<Trash, int> open_trash(std::string path, const UniqueFd& folder) {
  tl::expected<UniqueFd, int> files = open_folder(folder.get(), "files", true);
  if (!files)
    return tl::unexpected(files.error());
  tl::expected<UniqueFd, int> info = open_folder(folder.get(), "info", true);
  if (!info)
    return tl::unexpected(info.error());
  return Trash{std::move(path), std::move(*files), std::move(*info)};
}

// $XDG_DATA_HOME when it is an absolute path (and, in the simulated Mac, one inside it, so the
// real user's trash is never touched); else .local/share of the home.
std::string data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string root = sim_root();
  if (xdg != nullptr && xdg[0] == '/' && (root.empty() || path_at_or_below(root, xdg)))
    return xdg;
  return home_directory() + "/.local/share";
}

// The device the home trash is on: that of its nearest folder that exists.
std::optional<dev_t> home_trash_device(std::string path) {
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
      return st.st_dev;
    if (errno != ENOENT || path == "/" || path == ".")
      return std::nullopt;
    path = folder_of(path);
  }
}

tl::expected<Trash, int> home_trash(const std::string& data) {
  // The data home's own folders may be reached through links, as the user laid them out.
  for (std::size_t slash = data.find('/', 1); slash != std::string::npos;
       slash = data.find('/', slash + 1))
    (void)::mkdir(data.substr(0, slash).c_str(), 0700);
  (void)::mkdir(data.c_str(), 0700);
  int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return tl::unexpected(errno);
  UniqueFd data_folder(fd);
  tl::expected<UniqueFd, int> trash = open_folder(data_folder.get(), "Trash", true);
  if (!trash)
    return tl::unexpected(trash.error());
  return open_trash(data + "/Trash", *trash);
}

// The top folder of the mount that holds `folder` (a folder on `device`).
std::string top_directory(std::string folder, dev_t device) {
  while (folder != "/") {
    std::string up = folder_of(folder);
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
      break;
    folder = std::move(up);
  }
  return folder;
}

tl::expected<Trash, int> top_trash(const std::string& top) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return tl::unexpected(errno);
  UniqueFd top_folder(fd);
  std::string uid = std::to_string(::getuid());
  // The administrator's shared trash: a real folder with the sticky bit, and the user's own
  // real folder in it.
  if (tl::expected<UniqueFd, int> shared = open_folder(top_folder.get(), ".Trash", false)) {
    struct stat st {};
    if (::fstat(shared->get(), &st) == 0 && (st.st_mode & S_ISVTX) != 0)
      if (tl::expected<UniqueFd, int> own = open_folder(shared->get(), uid, true);
          own && owned_by_user(*own))
        if (tl::expected<Trash, int> trash = open_trash(top + "/.Trash/" + uid, *own))
          return trash;
  }
  tl::expected<UniqueFd, int> own = open_folder(top_folder.get(), ".Trash-" + uid, true);
  if (!own)
    return tl::unexpected(own.error());
  if (!owned_by_user(*own))
    return tl::unexpected(EPERM);
  return open_trash((top == "/" ? "" : top) + "/.Trash-" + uid, *own);
}

// RFC 2396 escaping of every byte but the unreserved ones and "/".
std::string percent_encoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string trash_info(std::string_view original) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::array<char, 32> date{};
  std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + percent_encoded(original) + "\nDeletionDate=" + date.data() + "\n";
}

// Reserves a name in the trash by its info file, which records `original`, then renames the item
// to it: its new path.
tl::expected<std::string, NSErrorRef> move_into(const Trash& trash, const std::string& path,
                                                std::string_view original) {
  std::string info = trash_info(original);
  std::string name(last_name(path));
  for (int n = 1; n <= kMaxNames; ++n) {
    std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    std::string info_name = candidate + ".trashinfo";
    int fd = ::openat(trash.info.get(), info_name.c_str(), kInfoFlags, 0600);
    if (fd < 0 && errno == EINTR) {
      --n;
      continue;
    }
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return tl::unexpected(posix(errno));
    UniqueFd info_file(fd);
    auto give_back = [&] { (void)::unlinkat(trash.info.get(), info_name.c_str(), 0); };
    if (!write_all(info_file.get(), info)) {
      int error = errno;
      give_back();
      return tl::unexpected(posix(error));
    }
    int rc;
    do
      rc = ::renameat2(AT_FDCWD, path.c_str(), trash.files.get(), candidate.c_str(),
                       RENAME_NOREPLACE);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
      return trash.path + "/files/" + candidate;
    int error = errno;
    give_back();
    if (error != EEXIST) // a leftover in "files" without its info: the next name
      return tl::unexpected(item_error(error, path));
  }
  return tl::unexpected(posix(EEXIST));
}

// The folder itself, without links: the top folder of an item's mount, and the item's place below
// it, are found from there, so an item reached through a link still goes to the trash of the mount
// it lies on, where the desktop's tools look for it.
std::string real_folder(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr)
    return folder;
  std::string out(real);
  std::free(real);
  return out;
}

// The item's path relative to the top folder of its mount, as a top folder's trash records it.
std::string below_top(const std::string& top, const std::string& folder, std::string_view name) {
  std::string inside = folder.size() > top.size() ? folder.substr(top.size() + (top != "/")) : "";
  return inside.empty() ? std::string(name) : inside + "/" + std::string(name);
}

std::string absolute(const std::string& path) {
  if (path.starts_with('/'))
    return path;
  std::array<char, PATH_MAX> cwd{};
  if (::getcwd(cwd.data(), cwd.size()) == nullptr)
    return path;
  return std::string(cwd.data()) + "/" + path;
}

} // namespace

tl::expected<FileUrl, NSErrorRef> trash_item_at_url(const FileUrl& url) {
  std::string path = absolute(url.path);
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  struct stat item {};
  if (::lstat(path.c_str(), &item) != 0)
    return tl::unexpected(item_error(errno, path));

  std::string data = data_home();
  std::optional<dev_t> home_device = home_trash_device(data + "/Trash");
  // The home trash records the absolute path; a top folder's trash the path below that folder.
  std::string original = path;
  tl::expected<Trash, int> trash = tl::unexpected(0);
  if (home_device == item.st_dev) {
    trash = home_trash(data);
  } else {
    std::string folder = real_folder(folder_of(path));
    std::string top = top_directory(folder, item.st_dev);
    trash = top_trash(top);
    original = below_top(top, folder, last_name(path));
  }
  if (!trash)
    return tl::unexpected(no_trash(path));
  tl::expected<std::string, NSErrorRef> moved = move_into(*trash, path, original);
  if (!moved)
    return tl::unexpected(std::move(moved.error()));
  return FileUrl{std::move(*moved), url.is_directory};
}

} // namespace platform::foundation
