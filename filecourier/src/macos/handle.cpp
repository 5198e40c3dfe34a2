#include "macos/handle.h"

#include "handle_seal.h"
#include "platform/system/never_destroyed.h"

#include <mutex>
#include <openssl/crypto.h>

namespace filecourier {

namespace {

// The key lives only as the keyed HMAC state made from it.
struct KeyStore {
  std::mutex lock;
  KeyedHmac keyed{random_key()};
};

// Made on first use with a fresh key; never cleared, nor destroyed at exit, since detached
// workers may still seal handles while the process ends.
KeyStore& key_store() {
  static platform::NeverDestroyed<KeyStore> kept;
  return kept.value;
}

Tag tag_of(std::span<const std::uint8_t> bytes) {
  KeyStore& store = key_store();
  std::lock_guard guard(store.lock);
  return store.keyed.tag(bytes);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

void replace_handle_key() {
  KeyedHmac fresh(random_key());
  KeyStore& store = key_store();
  std::lock_guard guard(store.lock);
  store.keyed = std::move(fresh);
}

Handle handle_from_path(std::string_view path) {
  Tag tag = tag_of(bytes_of(path));
  Handle handle;
  handle.reserve(path.size() + tag.size());
  handle.insert(handle.end(), path.begin(), path.end());
  handle.insert(handle.end(), tag.begin(), tag.end());
  return handle;
}

tl::expected<std::string, IoError> path_from_handle(std::span<const std::uint8_t> handle) {
  if (handle.size() > kMaxHandleLength)
    return tl::unexpected(IoError::own(IoCategory::InvalidInput, "the handle is too long"));
  if (handle.size() < sizeof(Tag))
    return tl::unexpected(
        IoError::own(IoCategory::InvalidInput, "the handle was not issued by this computer"));
  std::span<const std::uint8_t> path = handle.first(handle.size() - sizeof(Tag));
  Tag expected = tag_of(path);
  // Looks at all 32 bytes whatever differs, so the time does not tell where.
  if (CRYPTO_memcmp(expected.data(), handle.data() + path.size(), expected.size()) != 0)
    return tl::unexpected(
        IoError::own(IoCategory::InvalidInput,
                     "the handle was not issued by this computer, or not since it last started"));
  return std::string(path.begin(), path.end());
}

} // namespace filecourier
