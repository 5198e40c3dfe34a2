// The file access of a send: each range is read through a descriptor of its own, opened from the
// handle's path without following a link, and comes back with the identity of the file it was
// read from, which the session compares with the file it pinned.
#include "macos/file_times.h"
#include "macos/upload_fs.h"
#include "platform/system/file_status.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace filecourier {

namespace {

// A FIFO put in the file's place is never waited on, nor a terminal device made the process's own.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

tl::expected<std::string, Failure> path_of(std::span<const std::uint8_t> handle) {
  return path_from_handle(handle).map_error(from_io);
}

Failure last_failure() { return from_io(IoError::system(errno)); }

} // namespace

tl::expected<ReadBytes, Failure> FsUpload::read_at(std::span<const std::uint8_t> handle,
                                                   std::uint64_t offset, std::uint64_t length) {
  tl::expected<std::string, Failure> path = path_of(handle);
  if (!path)
    return tl::unexpected(std::move(path.error()));
  int fd = -1;
  while ((fd = ::open(path->c_str(), kReadFlags)) < 0)
    if (errno != EINTR)
      return tl::unexpected(last_failure());
  platform::UniqueFd file(fd);
  tl::expected<platform::IdentifiedItem, int> item = platform::identity_of(file.get());
  if (!item)
    return tl::unexpected(from_io(IoError::system(item.error())));
  if (!item->is_regular_file())
    return tl::unexpected(Failure(Kind::Other, "it is no longer a regular file"));

  ReadBytes out{std::vector<std::uint8_t>(length), item->identity};
  std::uint64_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(file.get(), out.bytes.data() + done, length - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return tl::unexpected(last_failure());
    if (n == 0)
      break;
    done += static_cast<std::uint64_t>(n);
  }
  out.bytes.resize(done);
  return out;
}

tl::expected<std::optional<double>, Failure>
FsUpload::modified(std::span<const std::uint8_t> handle) {
  tl::expected<std::string, Failure> path = path_of(handle);
  if (!path)
    return tl::unexpected(std::move(path.error()));
  tl::expected<platform::FileStatus, int> status =
      platform::file_status_at(AT_FDCWD, path->c_str(), /*follow=*/false);
  if (!status)
    return tl::unexpected(from_io(IoError::system(status.error())));
  return modified_millis(*status);
}

} // namespace filecourier
