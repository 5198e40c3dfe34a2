// The cryptography behind handles: a fresh 32-byte key from the system's random source and the
// HMAC-SHA-256 tag of a path under it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace filecourier {

using HandleKey = std::array<std::uint8_t, 32>;
using Tag = std::array<std::uint8_t, 32>;

/// 32 bytes from `getentropy`. A failing random source ends the process: no weaker source is used.
HandleKey random_key();

/// HMAC-SHA-256 (RFC 2104) of `bytes` under `key`.
Tag hmac(const HandleKey& key, std::span<const std::uint8_t> bytes);

} // namespace filecourier
