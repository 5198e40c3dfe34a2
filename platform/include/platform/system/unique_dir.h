// The one owner of a directory stream: closed, with the descriptor under it, when the owner goes.
#pragma once

#include "platform/system/unique_fd.h"

#include <dirent.h>
#include <memory>
#include <tl/expected.hpp>

namespace platform {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

/// An open directory stream (opendir, fdopendir), or none.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

/// fdopendir on the folder open at `folder`: the stream then owns the descriptor. The errno of the
/// failure otherwise, the descriptor closed.
tl::expected<UniqueDir, int> directory_stream(UniqueFd folder);

} // namespace platform
