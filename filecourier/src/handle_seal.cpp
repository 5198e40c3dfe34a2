#include "handle_seal.h"

#include "platform/system/fatal.h"

#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string>
#include <unistd.h>

namespace filecourier {

HandleKey random_key() {
  HandleKey key{};
  std::size_t filled = 0;
  while (filled < key.size()) {
    // getentropy gives at most 256 bytes a call.
    std::size_t ask = std::min<std::size_t>(key.size() - filled, 256);
    if (::getentropy(key.data() + filled, ask) != 0)
      platform::fatal(std::string("the system's random number source failed: ") +
                      std::strerror(errno));
    filled += ask;
  }
  return key;
}

Tag hmac(const HandleKey& key, std::span<const std::uint8_t> bytes) {
  Tag tag{};
  unsigned int length = 0;
  // An empty span may carry a null pointer, which HMAC takes for "allocate the output".
  static const std::uint8_t kNothing = 0;
  const std::uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
  if (::HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, bytes.size(),
             tag.data(), &length) == nullptr ||
      length != tag.size())
    platform::fatal("HMAC-SHA-256 failed");
  return tag;
}

} // namespace filecourier
