// The bytes of a local group's entries, as `readFromFile` serves them: one open file per group,
// kept across calls so that reads at increasing positions cost one `read` each.
#pragma once

#include "macos/file_group.h"
#include "platform/system/unique_fd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>

namespace pastebridge {

/// The file that `readFromFile` keeps open: the entry's index and its descriptor.
struct OpenFile {
  std::uint64_t index = 0;
  platform::UniqueFd fd;
  std::uint64_t offset = 0; ///< the file's offset, kept here so that reading on costs no seek
};

/// The bytes one read gave.
struct ReadBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

/// The largest single read.
inline constexpr std::uint64_t kMaxRead = 2147483647;

/// Reads entry `index` of `group` from `position`, once, at most `length` (and kMaxRead) bytes,
/// reusing `open_file` when it holds that entry and seeking only when its offset differs. A short
/// read closes the file. An entry that is not a regular file (a folder, a named pipe, a device) is
/// refused without blocking, and every failure closes the file too; its text otherwise.
tl::expected<ReadBytes, std::string> read_entry(const FileGroup& group,
                                                std::optional<OpenFile>& open_file,
                                                std::uint64_t index, std::uint64_t position,
                                                std::uint64_t length);

} // namespace pastebridge
