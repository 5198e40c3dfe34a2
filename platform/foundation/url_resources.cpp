#include "platform/foundation/url_resources.h"

#include "platform/foundation/text.h"
#include "platform/system/sim_state.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <sys/stat.h>

namespace platform::foundation {

namespace {

// The name of the item a path leads to: "/a/b/." is the folder b, "/a/b/.." the folder a.
std::string item_name(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part == "..") {
      if (!names.empty())
        names.pop_back();
    } else if (!part.empty() && part != ".") {
      names.push_back(part);
    }
  }
  return names.empty() ? std::string() : std::string(names.back());
}

// Folder extensions that the Finder shows and copies as one item.
bool has_package_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kExtensions = {
      ".app", ".bundle", ".framework", ".plugin", ".kext",
      ".pkg", ".mpkg",   ".xcodeproj", ".rtfd",   ".photoslibrary"};
  for (std::string_view ext : kExtensions)
    if (name.size() > ext.size() && name.ends_with(ext))
      return true;
  return false;
}

// Undoes the octal escapes (\040 for a space, ...) of /proc/self/mounts.
std::string unescape_mount_field(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out.push_back(
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The name of the volume listed under "volumes" of sim/state.json whose root is the folder at
// `path` (the same device and inode): the Finder calls a volume's root by the volume's name.
std::optional<std::string> listed_volume_name(const std::string& path) {
  nlohmann::json state = platform::sim::read_state();
  auto volumes = state.find("volumes");
  if (volumes == state.end() || !volumes->is_array())
    return std::nullopt;
  struct stat folder {};
  if (::stat(path.c_str(), &folder) != 0)
    return std::nullopt;
  for (const nlohmann::json& v : *volumes) {
    if (!v.is_object() || !v.contains("path") || !v["path"].is_string() || !v.contains("name") ||
        !v["name"].is_string())
      continue;
    struct stat root {};
    if (::stat(v["path"].get<std::string>().c_str(), &root) == 0 && root.st_dev == folder.st_dev &&
        root.st_ino == folder.st_ino)
      return v["name"].get<std::string>();
  }
  return std::nullopt;
}

} // namespace

Url Url::file_url_with_path(std::string path) { return Url(std::move(path)); }

bool Url::exists() const {
  if (status_ == 0) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0)
      status_ = 1;
    else if (S_ISDIR(st.st_mode) ||
             (S_ISLNK(st.st_mode) && ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      status_ = 3;
    else
      status_ = 2;
  }
  return status_ != 1;
}

bool Url::is_directory() const { return exists() && status_ == 3; }

std::optional<ResourceValue> Url::resource_value(ResourceKey key) const {
  switch (key) {
  case ResourceKey::VolumeIsBrowsable:
    if (!volume_)
      return std::nullopt;
    return volume_->browsable;
  case ResourceKey::VolumeLocalizedName:
    if (!volume_ || !volume_->name)
      return std::nullopt;
    return *volume_->name;
  default:
    break;
  }
  if (!exists())
    return std::nullopt;
  std::string name = item_name(path_);
  switch (key) {
  case ResourceKey::LocalizedName:
    if (is_directory())
      if (std::optional<std::string> volume = listed_volume_name(path_))
        return *volume;
    if (name.empty())
      return std::nullopt;
    return std::string(name);
  case ResourceKey::IsHidden:
    return !name.empty() && name.front() == '.';
  case ResourceKey::IsPackage:
    return is_directory() && has_package_extension(name);
  default:
    return std::nullopt;
  }
}

std::optional<std::vector<Url>> mounted_volume_urls(unsigned options) {
  std::vector<Url> out;
  nlohmann::json state = platform::sim::read_state();
  if (auto it = state.find("volumes"); it != state.end()) {
    if (!it->is_array())
      return out;
    for (const nlohmann::json& v : *it) {
      if (!v.is_object() || !v.contains("path") || !v["path"].is_string())
        continue;
      Url url(v["path"].get<std::string>());
      url.volume_ = Url::Volume{};
      url.volume_->browsable = true;
      if (v.contains("name") && v["name"].is_string())
        url.volume_->name = v["name"].get<std::string>();
      out.push_back(std::move(url));
    }
    return out;
  }
  std::ifstream mounts("/proc/self/mounts");
  if (!mounts)
    return std::nullopt;
  std::string source, target, rest;
  while (mounts >> source >> target && std::getline(mounts, rest)) {
    // Device-backed file systems are the volumes a user sees; proc, sysfs, tmpfs and the like
    // are the system's own, hidden ones.
    bool visible = source.starts_with("/dev/");
    if (!visible && (options & kVolumeEnumerationSkipHiddenVolumes) != 0)
      continue;
    // An NSURL's path is an NSString: bytes that are not UTF-8 become U+FFFD.
    std::string path = lossy_utf8(unescape_mount_field(target));
    Url url(path);
    url.volume_ = Url::Volume{};
    url.volume_->browsable = visible;
    if (std::string name = item_name(path); !name.empty())
      url.volume_->name = std::move(name);
    out.push_back(std::move(url));
  }
  return out;
}

} // namespace platform::foundation
