#include "platform/system/replace_file.h"

#include "platform/system/fd_io.h"
#include "platform/system/unique_fd.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool replace_file(const std::string& path, std::string_view contents, mode_t mode) {
  std::string temp = path.substr(0, path.rfind('/') + 1) + ".replace.XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd)
    return false;
  bool written = ::fchmod(fd.get(), mode) == 0 &&
                 (contents.empty() || write_all(fd.get(), contents)) && ::fsync(fd.get()) == 0;
  fd.reset();
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

} // namespace platform
