#include "temp_directory.h"

#include "platform/system/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace patchporter {

namespace {
tl::expected<std::string, std::string> working_directory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr)
    return tl::unexpected(std::string("cannot tell the working directory: ") +
                          std::strerror(errno));
  return std::string(buffer.data());
}
} // namespace

tl::expected<std::string, std::string> temporary_directory() {
  std::string directory;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0')
    directory = tmpdir;
  else
    directory = platform::user_temp_directory().value_or("/tmp");
  while (directory.size() > 1 && directory.back() == '/')
    directory.pop_back();
  if (directory.front() == '/')
    return directory;
  return working_directory().map([&](std::string cwd) {
    return directory == "." ? cwd : (cwd == "/" ? "" : cwd) + "/" + directory;
  });
}

} // namespace patchporter
