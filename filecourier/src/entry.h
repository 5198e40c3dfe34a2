// What every transfer shares about items: one entry of a transfer group, the rules an item's name
// must keep here (and, when asked, on a Windows peer), the check of a name the user types, the
// place key under which names that differ only in case or accents are the same place, the
// accumulator of a group build, and the keys of the instance's cancel map.
#pragma once

#include "failure.h"
#include "macos/handle.h"
#include "stopping.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <unordered_set>
#include <vector>

namespace filecourier {

struct TransferEntry {
  std::optional<double> modified; ///< milliseconds since 1970-01-01 UTC
  std::string path;               ///< relative to the group, "/"-separated
  std::uint64_t size = 0;         ///< 0 for a folder; below 2^53
  bool is_folder = false;
  bool executable = false; ///< always false for a folder
};

struct NameRules {
  /// Whether the Windows rules apply besides the POSIX ones.
  bool windows = false;

  /// Nothing when the name keeps every rule, else the phrase of the first one it breaks.
  std::optional<std::string_view> check(std::string_view name) const;
};

/// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with ¹²³), in any case, with or
/// without an extension.
bool is_reserved_device_name(std::string_view name);

/// The text as a quoted string with its quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text);

/// A name the user typed for an item: no "/", and the POSIX rules. The failure's kind is
/// `InvalidPath` and its message the quoted name and the phrase.
tl::expected<void, Failure> check_new_name(std::string_view name);

/// The name's place key: U+0131 as "i", then NFD, full case folding and NFD again. None when the
/// text is not valid UTF-8, which has no key.
std::optional<std::string> place_key(std::string_view text);

/// True when both texts have the same place key.
bool same_name_apart_from_case(std::string_view a, std::string_view b);

struct Skipped {
  std::string path;
  std::string reason;
};

inline constexpr std::size_t kMaxGroupEntries = 100000;
inline constexpr std::uint64_t kMaxGroupPathBytes = 0x2000000;
inline constexpr std::size_t kMaxSkipped = 100000;

/// The accumulator of one group build.
class GroupBuilder {
public:
  enum class Added { Added, LeftOut, EntryLimit, PathBytesLimit };

  Added add_file_or_folder(std::string_view path, bool is_folder, std::uint64_t size,
                           std::optional<double> modified, bool executable, Handle handle);
  void skip(std::string_view path, std::string_view reason);

  std::vector<TransferEntry> entries;
  std::vector<Handle> handles; ///< one per entry, same order
  std::vector<Skipped> skipped;

private:
  std::unordered_set<std::string> keys_;
  std::uint64_t total_ = 0;
};

/// A key of the cancel map: listings and group builds with the same number do not collide.
struct CancelKey {
  enum class Kind : std::uint8_t { List, Group };
  Kind kind;
  std::uint32_t id;

  auto operator<=>(const CancelKey&) const = default;
};

/// The instance's cancel flags of running listings and group builds.
struct CancelMap {
  std::mutex lock;
  std::map<CancelKey, SharedFlag> flags;
};

/// Removes the entry for `key` only when it still holds `flag` itself, so an older request's end
/// never removes the flag of a newer request with the same key.
void forget_cancel(CancelMap& map, CancelKey key, const SharedFlag& flag);

} // namespace filecourier
