// A running SHA-256 (FIPS 180-4): bytes are fed as they are written, and the digest is taken once
// at the end, so a file's bytes are never read back to check them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct evp_md_ctx_st;

namespace filecourier {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
  Sha256();
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;

  void update(std::span<const std::uint8_t> bytes);
  /// The digest of everything fed so far; the state is spent afterwards.
  Digest finish();

private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

} // namespace filecourier
