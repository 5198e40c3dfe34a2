// Whether the process at the other end of a connected Unix stream socket carries a developer
// identity: the kernel's record of the peer (who connected) and the processes that hold its end of
// the connection now, each checked as `process_signed_by` does.
#pragma once

#include <string_view>

namespace platform::security {

/// Whether the peer of the connected stream socket `connection` runs an executable signed by
/// `team`: the process that connected and every process that holds the other end now (at least
/// one). Any doubt answers false.
bool stream_peer_signed_by(int connection, std::string_view team);

} // namespace platform::security
