#include "installed_packages.h"

#include "platform/system/file_status.h"
#include "platform/system/unique_dir.h"

#include <string_view>

namespace hostkit {

namespace {

constexpr std::string_view kBundleEnding = ".app";

} // namespace

std::vector<InstalledPackage> installed_packages(const std::string& folder) {
  std::vector<InstalledPackage> packages;
  platform::UniqueDir listing(::opendir(folder.c_str()));
  if (!listing)
    return packages;
  // readdir gives the file system's own order.
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view name = entry->d_name;
    // Case matters, and a name that is ".app" alone counts (its display name is empty). The name
    // is looked at first, so that only a bundle's name costs a stat. It becomes text, with U+FFFD
    // for bytes that are not UTF-8, when it reaches JavaScript.
    if (!name.ends_with(kBundleEnding))
      continue;
    auto status = platform::file_status_at(::dirfd(listing.get()), entry->d_name, /*follow=*/false);
    if (!status || !status->is_directory())
      continue;
    packages.push_back(InstalledPackage{
        .key = std::string(name),
        .display_name = std::string(name.substr(0, name.size() - kBundleEnding.size())),
    });
  }
  return packages;
}

} // namespace hostkit
