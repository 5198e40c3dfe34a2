// The status of a file as the system's stat family reports it, with the BSD status flags that a Mac
// keeps beside the mode (`st_flags`). Linux keeps no such flags: they read as 0 here.
#pragma once

#include <cstdint>
#include <tl/expected.hpp>

namespace platform {

/// `SF_DATALESS`: the file's data lives elsewhere (a cloud placeholder) and is fetched on use.
inline constexpr std::uint32_t kSfDataless = 0x40000000;

struct FileStatus {
  std::uint32_t mode = 0;   ///< st_mode: type and permission bits
  std::uint64_t device = 0; ///< st_dev in full: two devices may differ only above 32 bits
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0; ///< st_mtimespec
  std::int64_t modified_nanoseconds = 0;
  std::uint32_t flags = 0; ///< st_flags

  bool is_directory() const;
};

/// `fstatat(folder, name, ...)`, following a final symbolic link when `follow` is true. The error
/// is the errno value.
tl::expected<FileStatus, int> file_status_at(int folder, const char* name, bool follow);

/// `fstat` of an open descriptor. The error is the errno value.
tl::expected<FileStatus, int> file_status(int descriptor);

} // namespace platform
