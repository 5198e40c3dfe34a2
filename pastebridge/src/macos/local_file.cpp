#include "macos/local_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace pastebridge {

namespace {

std::string failed(std::string_view what, std::uint64_t index, int error) {
  return std::string(what) + " entry " + std::to_string(index) + ": " + std::strerror(error);
}

// Opens the entry without ever blocking (a named pipe with no writer would hold the reader, and
// the group's lock with it, for good) and keeps it only when it is a regular file.
tl::expected<platform::UniqueFd, std::string> open_entry(const std::string& path,
                                                         std::uint64_t index) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd)
    return tl::unexpected(failed("could not open", index, errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    return tl::unexpected(failed("could not open", index, errno));
  if (!S_ISREG(status.st_mode))
    return tl::unexpected("entry " + std::to_string(index) + " is not a regular file");
  return fd;
}

tl::expected<ReadBytes, std::string> read_open(OpenFile& file, std::uint64_t position,
                                               std::uint64_t length) {
  if (file.offset != position) {
    if (position > std::uint64_t(INT64_MAX))
      return tl::unexpected(failed("could not seek in", file.index, EINVAL));
    if (::lseek(file.fd.get(), static_cast<off_t>(position), SEEK_SET) < 0)
      return tl::unexpected(failed("could not seek in", file.index, errno));
    file.offset = position;
  }
  ReadBytes bytes;
  std::size_t wanted = static_cast<std::size_t>(std::min(length, kMaxRead));
  if (wanted == 0)
    return bytes;
  // Left uninitialised: only what the read returns is ever looked at.
  bytes.data.reset(new (std::nothrow) std::uint8_t[wanted]);
  if (!bytes.data)
    return tl::unexpected(failed("could not read", file.index, ENOMEM));
  ssize_t got;
  do
    got = ::read(file.fd.get(), bytes.data.get(), wanted);
  while (got < 0 && errno == EINTR);
  if (got < 0)
    return tl::unexpected(failed("could not read", file.index, errno));
  bytes.size = static_cast<std::size_t>(got);
  file.offset += bytes.size;
  return bytes;
}

} // namespace

tl::expected<ReadBytes, std::string> read_entry(const FileGroup& group,
                                                std::optional<OpenFile>& open_file,
                                                std::uint64_t index, std::uint64_t position,
                                                std::uint64_t length) {
  if (index >= group.paths.size()) {
    open_file.reset();
    return tl::unexpected("no entry " + std::to_string(index) + " in the file group");
  }
  if (!open_file || open_file->index != index) {
    open_file.reset();
    auto fd = open_entry(group.paths[index], index);
    if (!fd)
      return tl::unexpected(fd.error());
    open_file = OpenFile{index, std::move(*fd), 0};
  }
  auto bytes = read_open(*open_file, position, length);
  if (!bytes || bytes->size < length)
    open_file.reset();
  return bytes;
}

} // namespace pastebridge
