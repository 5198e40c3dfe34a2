#include "common/sha256.h"

#include "platform/system/fatal.h"

#include <openssl/evp.h>

namespace pastebridge {

// A failure here is out of memory or a broken library: no group could be named.
Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest out{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != out.size())
    platform::fatal("SHA-256 could not be computed");
  return out;
}

} // namespace pastebridge
