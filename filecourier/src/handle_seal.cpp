#include "handle_seal.h"

#include "platform/system/fatal.h"

#include <cerrno>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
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
  return KeyedHmac(key).tag(bytes);
}

void KeyedHmac::Free::operator()(evp_mac_ctx_st* ctx) const { EVP_MAC_CTX_free(ctx); }

namespace {
EVP_MAC* hmac_algorithm() {
  // Workers may still seal handles while the process exits: OpenSSL must not tear itself down
  // from an exit handler under them.
  static EVP_MAC* const kHmac = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  }();
  return kHmac;
}
} // namespace

KeyedHmac::KeyedHmac(const HandleKey& key) {
  EVP_MAC* const kHmac = hmac_algorithm();
  if (kHmac != nullptr)
    ctx_.reset(EVP_MAC_CTX_new(kHmac));
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  if (!ctx_ || EVP_MAC_init(ctx_.get(), key.data(), key.size(), params) != 1)
    platform::fatal("HMAC-SHA-256 cannot be set up");
}

Tag KeyedHmac::tag(std::span<const std::uint8_t> bytes) {
  Tag tag{};
  std::size_t length = 0;
  // A null key starts a new tag under the key already set.
  if (EVP_MAC_init(ctx_.get(), nullptr, 0, nullptr) != 1 ||
      EVP_MAC_update(ctx_.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_MAC_final(ctx_.get(), tag.data(), &length, tag.size()) != 1 || length != tag.size())
    platform::fatal("HMAC-SHA-256 failed");
  return tag;
}

} // namespace filecourier
