#include "sha256.h"

#include "platform/system/fatal.h"

#include <openssl/evp.h>

namespace filecourier {

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

// Failures here are out of memory or a broken library: no upload could go on.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
    platform::fatal("SHA-256 could not be started");
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1)
    platform::fatal("SHA-256 could not take more bytes");
}

Digest Sha256::finish() {
  Digest out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &length) != 1 || length != out.size())
    platform::fatal("SHA-256 could not be finished");
  return out;
}

} // namespace filecourier
