#include "platform/system/unique_dir.h"

#include <cerrno>

namespace platform {

tl::expected<UniqueDir, int> directory_stream(UniqueFd folder) {
  UniqueDir dir(::fdopendir(folder.get()));
  if (!dir)
    return tl::unexpected(errno); // read before `folder` closes
  (void)folder.release();
  return dir;
}

} // namespace platform
