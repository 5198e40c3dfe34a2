#include "staged_package.h"

#include "platform/system/fd_io.h"
#include "platform/system/paths.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rootwarden {

namespace {

// mkdtemp makes the folder with mode 0700 under the daemon's own run folder, which only root may
// write to.
constexpr std::string_view kStagingTemplate =
    "/private/var/run/com.orvenworks.zol.update-installer.XXXXXX";
constexpr const char* kCopyName = "update.pkg";

bool copy_contents(int from, int to) {
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    if (!platform::write_all(to, std::string_view(buffer.data(), static_cast<size_t>(n))))
      return false;
  }
}

// The one open of the user's path. O_NONBLOCK keeps a FIFO planted there from stalling the
// service; it is refused right after as not a regular file.
platform::UniqueFd open_regular_file(const std::string& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return {};
  return fd;
}

} // namespace

std::optional<StagedPackage> StagedPackage::stage(const std::string& user_path) {
  platform::UniqueFd source = open_regular_file(user_path);
  if (!source)
    return std::nullopt;
  std::string folder = platform::system_path(kStagingTemplate);
  if (::mkdtemp(folder.data()) == nullptr)
    return std::nullopt;
  std::string path = folder + "/" + kCopyName;
  platform::UniqueFd copy(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // From here the folder is owned, so any failure removes it with what it holds.
  StagedPackage staged(std::move(folder), std::move(path), std::move(copy));
  if (!staged.fd_ || !copy_contents(source.get(), staged.fd_.get()))
    return std::nullopt;
  return staged;
}

StagedPackage::StagedPackage(std::string folder, std::string path, platform::UniqueFd fd)
    : folder_(std::move(folder)), path_(std::move(path)), fd_(std::move(fd)) {}

StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::exchange(other.path_, {})),
      fd_(std::move(other.fd_)) {}

StagedPackage& StagedPackage::operator=(StagedPackage&& other) noexcept {
  if (this != &other) {
    remove();
    folder_ = std::exchange(other.folder_, {});
    path_ = std::exchange(other.path_, {});
    fd_ = std::move(other.fd_);
  }
  return *this;
}

StagedPackage::~StagedPackage() { remove(); }

void StagedPackage::remove() {
  fd_.reset();
  if (folder_.empty())
    return;
  ::unlink(path_.c_str());
  ::rmdir(folder_.c_str());
  folder_.clear();
}

} // namespace rootwarden
