// The cryptography behind handles: a fresh 32-byte key from the system's random source and the
// HMAC-SHA-256 tag of a path under it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct evp_mac_ctx_st;

namespace filecourier {

using HandleKey = std::array<std::uint8_t, 32>;
using Tag = std::array<std::uint8_t, 32>;

/// 32 bytes from `getentropy`. A failing random source ends the process: no weaker source is used.
HandleKey random_key();

/// HMAC-SHA-256 (RFC 2104) of `bytes` under `key`.
Tag hmac(const HandleKey& key, std::span<const std::uint8_t> bytes);

/// HMAC-SHA-256 under one key, kept keyed between tags: the padded key's digest states are made
/// once, not for every tag. One thread at a time.
class KeyedHmac {
public:
  explicit KeyedHmac(const HandleKey& key);
  Tag tag(std::span<const std::uint8_t> bytes);

private:
  struct Free {
    void operator()(evp_mac_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_mac_ctx_st, Free> ctx_;
};

} // namespace filecourier
