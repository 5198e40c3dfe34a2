// A file group of this Mac: the copied items found on the pasteboard, walked into descriptor
// records (pre-order: an item, then everything beneath it, depth first), the local path of each
// record, the blob the peer receives and the digest that names it in `readFromFile`.
#pragma once

#include "common/sha256.h"
#include "common/windows_defs.h"
#include "platform/appkit/pasteboard_url.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pastebridge {

struct FileGroup {
  std::vector<windows_defs::Record> records;
  std::vector<std::string> paths; ///< entry i's absolute path is paths[i]
  std::vector<std::uint8_t> blob;
  Digest digest{}; ///< of `blob`, taken once as the group is made
};

/// `receive_file_urls`: the group of the copied `urls`, in pasteboard order. An item whose path
/// has no last component (the root folder) is left out.
FileGroup receive_file_urls(std::span<const platform::appkit::FileUrl> urls);

/// `traverse_path`: appends the record and path of the item at `path`, called `name` relative to
/// the copy, and for a folder those of everything beneath it. An item whose name passes 259
/// UTF-16 units, or whose metadata cannot be read, is left out with all beneath it. Links are
/// followed, but a folder already on the way down from the copied item (reached again through a
/// link) keeps its record and gets no children, so links back to an ancestor never make the walk
/// run away.
void traverse_path(const std::string& path, FileGroup& group, std::string_view name);

} // namespace pastebridge
