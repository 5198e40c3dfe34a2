#include "macos/file_group.h"

#include "platform/system/unique_dir.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace pastebridge {

namespace {

using windows_defs::utf16_of;

// The folders on the way from the copied item down to the one being listed.
using Ancestors = std::vector<std::pair<dev_t, ino_t>>;

void walk(const std::string& path, FileGroup& group, const std::string& name,
          Ancestors& ancestors) {
  // utf16_of replaces ill-formed bytes itself; no ASCII byte is ever part of what it replaces, so
  // swapping "/" for "\\" first changes none of the replacements.
  std::string text = name;
  std::replace(text.begin(), text.end(), '/', '\\');
  std::vector<std::uint16_t> units = utf16_of(text);
  if (units.size() > windows_defs::kMaxNameUnits)
    return;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return;
  bool folder = S_ISDIR(status.st_mode);
  group.records.push_back(
      windows_defs::make_record(folder, static_cast<std::uint64_t>(status.st_size), units));
  group.paths.push_back(path);
  if (!folder)
    return;
  std::pair identity{status.st_dev, status.st_ino};
  if (std::find(ancestors.begin(), ancestors.end(), identity) != ancestors.end())
    return;
  platform::UniqueDir listing(::opendir(path.c_str()));
  if (!listing)
    return;
  ancestors.push_back(identity);
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view child = entry->d_name;
    if (child == "." || child == "..")
      continue;
    walk(path + "/" + std::string(child), group, name + "/" + std::string(child), ancestors);
  }
  ancestors.pop_back();
}

} // namespace

void traverse_path(const std::string& path, FileGroup& group, std::string_view name) {
  Ancestors ancestors;
  walk(path, group, std::string(name), ancestors);
}

FileGroup receive_file_urls(std::span<const platform::appkit::FileUrl> urls) {
  FileGroup group;
  for (const auto& url : urls) {
    std::string path = url.path();
    if (path.ends_with('/'))
      path.pop_back();
    std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (name.empty())
      continue;
    traverse_path(path, group, name);
  }
  group.blob = windows_defs::make_blob(group.records);
  group.digest = sha256(group.blob);
  return group;
}

} // namespace pastebridge
