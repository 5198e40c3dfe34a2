#include "macos/rename.h"

#include "entry.h"
#include "macos/handle.h"
#include "path_parts.h"
#include "platform/foundation/text.h"
#include "platform/system/file_status.h"
#include "platform/system/item_identity.h"
#include "platform/system/rename.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace filecourier {

namespace {

using platform::ItemIdentity;

constexpr std::string_view kVolume = "a volume cannot be renamed from the file browser";

Failure io_failure(int error) { return from_io(IoError::system(error)); }

tl::expected<void, int> rename_with(const std::string& from, const std::string& to,
                                    unsigned flags) {
  for (;;) {
    tl::expected<void, int> renamed =
        platform::renameatx_np(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    if (renamed || renamed.error() != EINTR)
      return renamed;
  }
}

tl::expected<void, Failure> plain_rename(const std::string& from, const std::string& to) {
  return rename_with(from, to, 0).map_error(io_failure);
}

tl::expected<platform::IdentifiedItem, int> look_at(const std::string& path) {
  return platform::identity_at(AT_FDCWD, path.c_str());
}

} // namespace

tl::expected<void, Failure> rename_item(std::span<const std::uint8_t> handle,
                                        std::string_view new_name) {
  if (tl::expected<void, Failure> checked = check_new_name(new_name); !checked)
    return checked;
  tl::expected<std::string, IoError> path = path_from_handle(handle);
  if (!path)
    return tl::unexpected(from_io(path.error()));
  std::optional<std::string_view> parent = parent_of(*path);
  std::optional<std::string_view> old_name = last_component(*path);
  if (!parent || !old_name)
    return tl::unexpected(Failure(Kind::InvalidPath, kVolume));
  if (path->find('\0') != std::string::npos || new_name.find('\0') != std::string_view::npos)
    return tl::unexpected(Failure(Kind::InvalidPath, "a name with a NUL"));
  std::string folder(parent->empty() ? "." : *parent);

  tl::expected<platform::IdentifiedItem, int> item = look_at(*path);
  if (!item)
    return tl::unexpected(io_failure(item.error()));
  tl::expected<platform::FileStatus, int> folder_status =
      platform::file_status_at(AT_FDCWD, folder.c_str(), /*follow=*/true);
  if (!folder_status)
    return tl::unexpected(io_failure(folder_status.error()));
  if (item->identity.device != folder_status->device)
    return tl::unexpected(Failure(Kind::InvalidPath, kVolume));

  const std::string new_path = join_path(*parent, new_name);
  const ItemIdentity identity = item->identity;
  // Whether the new name leads to the item itself, under another spelling of the same place.
  auto same_place = [&](const platform::IdentifiedItem& there) {
    return there.identity == identity &&
           same_name_apart_from_case(platform::foundation::lossy_utf8(*old_name), new_name);
  };

  tl::expected<void, int> renamed = rename_with(*path, new_path, platform::kRenameExcl);
  if (renamed)
    return {};
  switch (renamed.error()) {
  case ENOTSUP: { // the volume cannot rename exclusively: look first
    tl::expected<platform::IdentifiedItem, int> there = look_at(new_path);
    if (!there && there.error() == ENOENT)
      return plain_rename(*path, new_path);
    if (!there)
      return tl::unexpected(io_failure(there.error()));
    if (same_place(*there))
      return plain_rename(*path, new_path);
    return tl::unexpected(
        Failure(Kind::DestinationExists, "something with that name is already there"));
  }
  case EEXIST: { // taken, unless by the item itself on a volume that ignores case or accents
    tl::expected<platform::IdentifiedItem, int> there = look_at(new_path);
    if (there && same_place(*there))
      return plain_rename(*path, new_path);
    return tl::unexpected(io_failure(EEXIST));
  }
  default:
    return tl::unexpected(io_failure(renamed.error()));
  }
}

} // namespace filecourier
