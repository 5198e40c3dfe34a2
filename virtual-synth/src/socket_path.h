// Where the host listens for utterances, and whether it does: the "vsynth" socket in the
// application group's container, reached over a Unix stream socket.
#pragma once

#include "platform/system/unique_fd.h"

#include <optional>
#include <string>
#include <string_view>

namespace virtual_synth {

/// The socket's path: the group container's path and "/vsynth". None without a container.
std::optional<std::string> socket_path();

/// A stream connection to the host at `path` (close-on-exec, blocking), or an invalid descriptor
/// when none can be made: nobody listening, a host whose backlog is full (refused at once, as on
/// a Mac), or a path of 104 bytes or more, which no macOS socket address holds (this machine
/// would take up to 107, so the limit is checked here).
platform::UniqueFd connect_to_host(std::string_view path);

/// The probe: connects and closes at once, sending and reading nothing. True when the host
/// listens; false on any failure, and when there is no path.
bool is_server_active();

} // namespace virtual_synth
