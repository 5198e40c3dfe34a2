// Listing: the roots of this Mac (the home folder and the mounted volumes) in one page, or one
// folder in pages of at most 200 items in the file system's order, each item with its handle.
// The listing reaches its caller only through `ListEvents`, so it never waits for JavaScript.
#pragma once

#include "failure.h"
#include "macos/handle.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filecourier {

inline constexpr std::size_t kPageSize = 200;

/// One listed item.
struct NativeEntry {
  std::optional<std::uint64_t> size; ///< present for items that are not folders
  std::optional<double> modified;    ///< whole milliseconds since 1970
  Handle handle;
  std::string display_name;
  std::optional<std::string> name; ///< the item's own name, when it is valid UTF-8
  std::string_view kind;           ///< "directory", "file" or "drive"
  bool can_enumerate = false;
  bool is_cloud_placeholder = false;
};

class ListEvents {
public:
  virtual ~ListEvents() = default;
  virtual void page(std::vector<NativeEntry> items, bool last) = 0;
  virtual void error(Failure failure) = 0;
};

/// The home folder (when it is a folder) and the browsable volumes, as one last page.
void list_roots(ListEvents& events);

/// The folder that `handle` names, page by page, until it ends, fails or `cancel` is raised.
void list_folder(std::span<const std::uint8_t> handle, const std::atomic<bool>& cancel,
                 ListEvents& events);

} // namespace filecourier
