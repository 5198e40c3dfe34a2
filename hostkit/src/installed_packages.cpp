#include "installed_packages.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace hostkit {

namespace {

constexpr std::string_view kBundleEnding = ".app";

} // namespace

std::vector<InstalledPackage> installed_packages(const std::string& folder) {
  std::vector<InstalledPackage> packages;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing)
    return packages;
  // readdir gives the file system's own order; "." and ".." are no entries of the folder.
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat status {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode))
      continue;
    // Case matters, and a name that is ".app" alone counts (its display name is empty). The name
    // becomes text, with U+FFFD for bytes that are not UTF-8, when it reaches JavaScript.
    if (!name.ends_with(kBundleEnding))
      continue;
    packages.push_back(InstalledPackage{
        .key = std::string(name),
        .display_name = std::string(name.substr(0, name.size() - kBundleEnding.size())),
    });
  }
  return packages;
}

} // namespace hostkit
