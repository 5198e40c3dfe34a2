// The SHA-256 digest that names a file group (FIPS 180-4), through OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pastebridge {

using Digest = std::array<std::uint8_t, 32>;

/// The digest of `bytes`.
Digest sha256(std::span<const std::uint8_t> bytes);

} // namespace pastebridge
