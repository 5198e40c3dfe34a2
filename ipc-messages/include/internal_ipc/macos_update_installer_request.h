// The request of the update requester to the daemon's update installer: one datagram.
#pragma once

#include "internal_ipc/message_errors.h"

#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace internal_ipc {

struct MacosUpdateInstallerRequest {
  std::string pkg_path;

  friend bool operator==(const MacosUpdateInstallerRequest&,
                         const MacosUpdateInstallerRequest&) = default;
};

/// The compact JSON object `{"pkg_path":"..."}`; "/" and non-ASCII characters are written as they
/// are. A path that is not UTF-8 cannot be written.
tl::expected<std::string, EncodeError> to_json(const MacosUpdateInstallerRequest& request);

/// Reads one request from the whole of `text`: the object (unknown members skipped) or the array
/// `["..."]`, with whitespace around and inside it; anything else after it is refused.
tl::expected<MacosUpdateInstallerRequest, DecodeError>
decode_update_installer_request(std::string_view text);

} // namespace internal_ipc
