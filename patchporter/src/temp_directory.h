// Where the requester's reply socket goes.
#pragma once

#include <string>
#include <tl/expected.hpp>

namespace patchporter {

/// `TMPDIR` when it is set, else the user's temporary directory as the system reports it, else
/// "/tmp"; a relative directory is made absolute against the working directory, because the
/// daemon answers at the socket's path from a working directory of its own.
tl::expected<std::string, std::string> temporary_directory();

} // namespace patchporter
