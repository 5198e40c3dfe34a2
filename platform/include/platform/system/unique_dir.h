// The one owner of a directory stream: closed, with the descriptor under it, when the owner goes.
#pragma once

#include <dirent.h>
#include <memory>

namespace platform {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

/// An open directory stream (opendir, fdopendir), or none.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

} // namespace platform
