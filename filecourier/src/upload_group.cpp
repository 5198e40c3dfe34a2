#include "upload_group.h"

#include "path_parts.h"

#include <unordered_map>

namespace filecourier {

namespace {

Failure entry_failure(std::size_t index, const TransferEntry& entry, std::string_view phrase) {
  return Failure(Kind::InvalidPath, "entry " + std::to_string(index) + " (" + quoted(entry.path) +
                                        ") " + std::string(phrase));
}

// Texts that are not UTF-8 have no key; JavaScript strings always are, and such a text is then
// its own key.
std::string key_of(std::string_view text) { return place_key(text).value_or(std::string(text)); }

// The folder part of a path (or key): up to its last "/"; none at the top level.
std::optional<std::string_view> folder_part(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  return path.substr(0, slash);
}

} // namespace

tl::expected<void, Failure> check_entries(std::span<const TransferEntry> entries) {
  if (entries.size() > kMaxGroupEntries)
    return tl::unexpected(
        Failure(Kind::InvalidPath, "the group has " + std::to_string(entries.size()) +
                                       " entries, more than the " +
                                       std::to_string(kMaxGroupEntries) + " allowed"));
  std::uint64_t path_bytes = 0;
  for (const TransferEntry& entry : entries)
    path_bytes += entry.path.size();
  if (path_bytes > kMaxGroupPathBytes)
    return tl::unexpected(
        Failure(Kind::InvalidPath, "the group's paths take " + std::to_string(path_bytes) +
                                       " bytes together, more than the " +
                                       std::to_string(kMaxGroupPathBytes) + " allowed"));
  const NameRules posix;
  std::unordered_map<std::string, bool> is_folder_by_key;
  std::uint64_t total_size = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TransferEntry& entry = entries[i];
    auto fail = [&](std::string_view phrase) {
      return tl::unexpected(entry_failure(i, entry, phrase));
    };
    if (entry.path.size() > kMaxUploadPathBytes)
      return fail("is too long");
    std::vector<std::string_view> parts = path_parts(entry.path);
    if (parts.size() > kMaxUploadParts)
      return fail("is nested too deeply");
    for (std::string_view part : parts)
      if (std::optional<std::string_view> broken = posix.check(part))
        return fail(*broken);
    if (entry.is_folder && entry.size != 0)
      return fail("is a folder with a size");
    if (__builtin_add_overflow(total_size, entry.size, &total_size))
      return fail("makes the group's total size overflow");
    std::string key = key_of(entry.path);
    if (is_folder_by_key.contains(key))
      return fail("names the same place as an earlier entry");
    if (std::optional<std::string_view> parent = folder_part(key)) {
      auto found = is_folder_by_key.find(std::string(*parent));
      if (found == is_folder_by_key.end())
        return fail("comes before the folder it is in");
      if (!found->second)
        return fail("is inside something that is a file");
    }
    is_folder_by_key.emplace(std::move(key), entry.is_folder);
  }
  return {};
}

tl::expected<void, Failure> check_full_lengths(std::string_view destination,
                                               std::span<const TransferEntry> entries) {
  for (const TransferEntry& entry : entries) {
    std::size_t length = destination.size() + 1 + entry.path.size();
    if (length > kMaxFullPathBytes)
      return tl::unexpected(
          Failure(Kind::InvalidPath, quoted(entry.path) + " would have a path of " +
                                         std::to_string(length) +
                                         " bytes there, longer than a Mac can open (" +
                                         std::to_string(kMaxFullPathBytes) + ")"));
  }
  return {};
}

std::vector<TransferEntry> rewrite_paths(std::vector<TransferEntry> entries) {
  std::unordered_map<std::string, std::string> folder_by_key;
  for (TransferEntry& entry : entries) {
    if (std::optional<std::string_view> folder = folder_part(entry.path)) {
      auto found = folder_by_key.find(key_of(*folder));
      if (found != folder_by_key.end())
        entry.path = found->second + entry.path.substr(folder->size());
    }
    if (entry.is_folder)
      folder_by_key[key_of(entry.path)] = entry.path;
  }
  return entries;
}

} // namespace filecourier
