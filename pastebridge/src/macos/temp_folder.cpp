#include "macos/temp_folder.h"

#include "platform/system/temp_dir.h"
#include "platform/system/unique_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pastebridge {

namespace {

std::string absolute(std::string path) {
  if (path.starts_with('/'))
    return path;
  std::vector<char> cwd(4096);
  if (::getcwd(cwd.data(), cwd.size()) == nullptr)
    return path;
  std::string out(cwd.data());
  if (!out.ends_with('/'))
    out.push_back('/');
  return out + path;
}

// Empties the folder open at `folder`; each entry is unlinked, and one that turns out to be a
// folder is opened (never through a link), emptied and removed in turn.
void empty_folder(platform::UniqueFd folder) {
  int fd = folder.get();
  auto stream = platform::directory_stream(std::move(folder));
  if (!stream)
    return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream->get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  for (const auto& name : names) {
    if (::unlinkat(fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
      continue;
    platform::UniqueFd child(
        ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child)
      continue;
    empty_folder(std::move(child));
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

} // namespace

std::string system_temp_directory() {
  const char* set = std::getenv("TMPDIR");
  if (set != nullptr && *set != '\0')
    return absolute(set);
  if (auto user = platform::user_temp_directory())
    return absolute(*user);
  return "/tmp";
}

tl::expected<TransferFolder, std::pair<std::string, std::string>> make_transfer_folder() {
  std::string base = system_temp_directory();
  std::string pattern = base + (base.ends_with('/') ? "" : "/") + "zol.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    return tl::unexpected(std::pair(std::string(), "could not make a temporary directory in " +
                                                       base + ": " + std::strerror(errno)));
  std::string folder = pattern + "/" + std::string(kTransferFolderName);
  if (::mkdir(folder.c_str(), 0777) != 0)
    return tl::unexpected(
        std::pair(pattern, "could not make " + folder + ": " + std::strerror(errno)));
  return TransferFolder{pattern, folder};
}

void remove_tree(const std::string& path) {
  platform::UniqueFd top(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top)
    return;
  empty_folder(std::move(top));
  ::rmdir(path.c_str());
}

} // namespace pastebridge
