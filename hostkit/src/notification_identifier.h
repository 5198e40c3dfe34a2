// The identifier of a notification: the application's prefix and a fresh random UUID.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hostkit {

/// A version-4 UUID (RFC 9562) of `random` bytes, in lower case with hyphens (8-4-4-4-12).
std::string uuid_v4_text(std::array<std::uint8_t, 16> random);

/// "com.orvenworks.zol." and a version-4 UUID from the system's strong generator (getentropy).
std::string new_notification_identifier();

} // namespace hostkit
