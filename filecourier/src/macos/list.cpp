#include "macos/list.h"

#include "macos/file_times.h"
#include "macos/foundation.h"
#include "path_parts.h"
#include "platform/foundation/text.h"
#include "platform/system/file_status.h"
#include "platform/system/paths.h"
#include "platform/system/unique_dir.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <tl/expected.hpp>

namespace filecourier {

namespace {

using platform::UniqueDir;

// Opens the folder at `path` for reading its entries; the errno of the failure otherwise.
tl::expected<UniqueDir, int> open_listing(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd)
    return tl::unexpected(errno);
  return platform::directory_stream(std::move(fd));
}

// A listing reports an error with its own text: the fixed sentences of `from_io` are not used.
Failure listing_failure(const IoError& error) { return Failure(from_io(error).kind, error.text()); }

// Hidden by Foundation's word when it has one, else by the dot rule.
bool is_hidden(const std::optional<Url>& url, std::string_view name,
               std::optional<std::string>& localized) {
  if (url) {
    std::optional<bool> hidden = bool_value(*url, ResourceKey::IsHidden);
    localized = string_value(*url, ResourceKey::LocalizedName);
    if (hidden)
      return *hidden;
  }
  return !name.empty() && name.front() == '.';
}

// One entry of the folder, or none when it is hidden or its status cannot be read.
std::optional<NativeEntry> entry_for(int folder, std::string_view folder_path, const char* name) {
  std::string_view file_name(name);
  std::string path = join_path(folder_path, file_name);
  std::optional<std::string> localized;
  if (is_hidden(url_for(path), file_name, localized))
    return std::nullopt;
  auto status = platform::file_status_at(folder, name, /*follow=*/true);
  if (!status)
    status = platform::file_status_at(folder, name, /*follow=*/false);
  if (!status)
    return std::nullopt;
  NativeEntry entry;
  entry.modified = modified_millis(*status);
  if (status->is_directory()) {
    entry.kind = "directory";
    entry.can_enumerate = true;
  } else {
    entry.kind = "file";
    entry.size = status->size;
  }
  entry.is_cloud_placeholder = (status->flags & platform::kSfDataless) != 0;
  bool valid = platform::foundation::is_valid_utf8(file_name);
  entry.display_name = localized ? std::move(*localized)
                       : valid   ? std::string(file_name)
                                 : platform::foundation::lossy_utf8(file_name);
  if (valid)
    entry.name = std::string(file_name);
  entry.handle = handle_from_path(path);
  return entry;
}

NativeEntry root_entry(const std::string& path, std::string display_name, std::string_view kind) {
  NativeEntry entry;
  entry.handle = handle_from_path(path);
  entry.display_name = std::move(display_name);
  entry.kind = kind;
  entry.can_enumerate = true;
  return entry;
}

} // namespace

void list_roots(ListEvents& events) {
  std::vector<NativeEntry> page;
  std::string home = platform::home_directory();
  struct stat st {};
  if (::stat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string display;
    if (std::optional<std::string> localized = localized_name(home))
      display = std::move(*localized);
    else if (std::optional<std::string_view> last = last_component(home))
      display = platform::foundation::lossy_utf8(*last);
    else
      display = "Home";
    page.push_back(root_entry(home, std::move(display), "directory"));
  }
  if (auto volumes = platform::foundation::mounted_volume_urls(
          platform::foundation::kVolumeEnumerationSkipHiddenVolumes)) {
    for (const Url& volume : *volumes) {
      if (bool_value(volume, ResourceKey::VolumeIsBrowsable) != true)
        continue;
      std::optional<std::string> name = string_value(volume, ResourceKey::VolumeLocalizedName);
      page.push_back(root_entry(volume.path(), name ? *name : volume.path(), "drive"));
    }
  }
  events.page(std::move(page), /*last=*/true);
}

void list_folder(std::span<const std::uint8_t> handle, const std::atomic<bool>& cancel,
                 ListEvents& events) {
  auto path = path_from_handle(handle);
  if (!path) {
    events.error(listing_failure(path.error()));
    return;
  }
  if (path->find('\0') != std::string::npos) {
    events.error(
        listing_failure(IoError::own(IoCategory::InvalidInput, "the path holds a NUL byte")));
    return;
  }
  tl::expected<UniqueDir, int> dir = open_listing(*path);
  if (!dir) {
    events.error(listing_failure(IoError::system(dir.error())));
    return;
  }
  std::vector<NativeEntry> page;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(dir->get());
    int read_error = errno;
    if (cancel.load()) {
      events.error(Failure(Kind::Cancelled, "cancelled"));
      return;
    }
    if (item == nullptr) {
      // A read that fails part-way is an error, never the end of the folder.
      if (read_error != 0) {
        events.error(listing_failure(IoError::system(read_error)));
        return;
      }
      break;
    }
    std::string_view name(item->d_name);
    if (name == "." || name == "..")
      continue;
    if (std::optional<NativeEntry> entry = entry_for(::dirfd(dir->get()), *path, item->d_name))
      page.push_back(std::move(*entry));
    if (page.size() == kPageSize) {
      events.page(std::move(page), /*last=*/false);
      page = {};
    }
  }
  events.page(std::move(page), /*last=*/true);
}

} // namespace filecourier
