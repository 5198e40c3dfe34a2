#include "macos/trash.h"

#include "path_parts.h"
#include "platform/foundation/text.h"
#include "platform/system/file_status.h"

#include <fcntl.h>
#include <string>

namespace filecourier {

namespace {

namespace fd = platform::foundation;

constexpr std::string_view kVolume = "a volume cannot be deleted from the file browser";

Failure io_failure(int error) { return from_io(IoError::system(error)); }

// Every failure after the handle is read names the item's path first.
Failure about(std::string_view path, Failure failure) {
  failure.message = fd::lossy_utf8(path) + ": " + failure.message;
  return failure;
}

tl::expected<platform::FileStatus, int> lstat_of(const std::string& path) {
  return platform::file_status_at(AT_FDCWD, path.c_str(), /*follow=*/false);
}

tl::expected<void, Failure> move_one(std::span<const std::uint8_t> handle) {
  tl::expected<std::string, IoError> path = path_from_handle(handle);
  if (!path)
    return tl::unexpected(from_io(path.error()));
  const std::string& p = *path;
  tl::expected<platform::FileStatus, int> item = lstat_of(p);
  if (!item)
    return tl::unexpected(about(p, io_failure(item.error())));
  std::optional<std::string_view> parent = parent_of(p);
  if (!parent)
    return tl::unexpected(about(p, Failure(Kind::InvalidPath, kVolume)));
  std::string folder(parent->empty() ? "." : *parent);
  tl::expected<platform::FileStatus, int> folder_status =
      platform::file_status_at(AT_FDCWD, folder.c_str(), /*follow=*/true);
  if (!folder_status)
    return tl::unexpected(about(p, io_failure(folder_status.error())));
  if (folder_status->device != item->device)
    return tl::unexpected(about(p, Failure(Kind::InvalidPath, kVolume)));

  tl::expected<platform::FileStatus, int> again = lstat_of(p);
  if (!again)
    return tl::unexpected(about(p, io_failure(again.error())));
  if (p.empty() || !fd::is_valid_utf8(p))
    return tl::unexpected(
        about(p, Failure(Kind::InvalidPath, "the path cannot be given to Foundation")));
  // A link is never a folder here: the link itself goes to the Trash.
  fd::FileUrl url{p, again->is_directory()};
  tl::expected<fd::FileUrl, fd::NSErrorRef> trashed = fd::trash_item_at_url(url);
  if (!trashed)
    return tl::unexpected(about(p, trash_failure(*trashed.error())));
  return {};
}

} // namespace

Failure trash_failure(const fd::NSError& error) {
  std::string text =
      error.localized_description().value_or("error " + std::to_string(error.code()));
  if (error.domain() == fd::kCocoaErrorDomain) {
    switch (error.code()) {
    case fd::kFileNoSuchFileError:
    case fd::kFileReadNoSuchFileError:
      return Failure(Kind::NotFound, text);
    case fd::kFileReadNoPermissionError:
    case fd::kFileWriteNoPermissionError:
      return Failure(Kind::AccessDenied, text);
    case fd::kFeatureUnsupportedError:
      return Failure(Kind::Unsupported, text + " There is no Trash there.");
    default:
      return Failure(Kind::Other, text);
    }
  }
  if (error.domain() == fd::kPosixErrorDomain) {
    Failure failure = from_io(IoError::system(static_cast<int>(error.code())));
    return Failure(failure.kind, text);
  }
  return Failure(Kind::Other, text);
}

TrashOutcome move_to_trash(std::span<const Handle> handles) {
  TrashOutcome outcome;
  for (const Handle& handle : handles) {
    if (tl::expected<void, Failure> moved = move_one(handle); !moved) {
      outcome.failure = std::move(moved.error());
      break;
    }
    ++outcome.moved;
  }
  return outcome;
}

} // namespace filecourier
