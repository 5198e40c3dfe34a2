// The Finder's Trash (`NSFileManager trashItemAtURL:resultingItemURL:error:`) as the
// freedesktop.org Trash layout has it, so the desktop's own tools see what was moved.
// An item on the device of the home trash ($XDG_DATA_HOME/Trash, by default .local/share/Trash of
// the user's home as NSHomeDirectory answers it) goes there; any other item goes to the trash of
// the top folder of its own mount: "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder
// with the sticky bit and "$uid" in it a real folder of the user's, else "$topdir/.Trash-$uid"
// ($topdir found from the item's folder without links). A name is reserved by creating its
// ".trashinfo" exclusively (the original path percent-encoded, absolute in the home trash and
// relative to $topdir in a top folder's, and the deletion date), then the item is renamed into
// "files/"; nothing is ever copied across devices.
#pragma once

#include "platform/foundation/error.h"

#include <cstdint>
#include <string>
#include <tl/expected.hpp>

namespace platform::foundation {

/// The Cocoa error codes the Trash answers with.
enum CocoaError : std::int64_t {
  kFileNoSuchFileError = 4,
  kFileReadNoPermissionError = 257,
  kFileReadNoSuchFileError = 260,
  kFileWriteNoPermissionError = 513,
  kFeatureUnsupportedError = 3328,
};

/// A file NSURL as `initFileURLWithPath:isDirectory:` makes it.
struct FileUrl {
  std::string path;
  bool is_directory = false;
};

/// `[[NSFileManager defaultManager] trashItemAtURL:url resultingItemURL:&out error:&error]`: the
/// item's URL in the Trash, or the error. A symbolic link is moved itself, never its target.
/// Without a usable trash on the item's volume the error is `kFeatureUnsupportedError`.
tl::expected<FileUrl, NSErrorRef> trash_item_at_url(const FileUrl& url);

} // namespace platform::foundation
