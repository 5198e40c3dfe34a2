// What tells one file-system item from another over time: its device, its inode number and, where
// the file system keeps one, its birth time. Linux hands a freed inode number out again at once, so
// a file deleted and made again under the same name usually has the same device and inode; only
// the birth time tells the newcomer apart. Identities are always taken without following a link.
#pragma once

#include <cstdint>
#include <optional>
#include <tl/expected.hpp>

namespace platform {

struct BirthTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  bool operator==(const BirthTime&) const = default;
};

struct ItemIdentity {
  std::uint64_t device = 0; ///< the full device number
  std::uint64_t inode = 0;
  /// None where the file system records no birth time: device and inode alone then.
  std::optional<BirthTime> birth;

  bool operator==(const ItemIdentity&) const = default;
};

/// An item's identity and its type (the `S_IFMT` bits of its mode).
struct IdentifiedItem {
  ItemIdentity identity;
  std::uint32_t type = 0;

  bool is_folder() const;
  bool is_regular_file() const;
};

/// The item `name` in the folder open at `folder` (or a path from `AT_FDCWD`), a final symbolic
/// link taken as itself. Interrupted calls are repeated; the error is the errno value.
tl::expected<IdentifiedItem, int> identity_at(int folder, const char* name);

/// The item open at `descriptor`.
tl::expected<IdentifiedItem, int> identity_of(int descriptor);

} // namespace platform
