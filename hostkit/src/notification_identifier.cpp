#include "notification_identifier.h"

#include "platform/system/fatal.h"
#include "platform/system/hex.h"

#include <unistd.h>

namespace hostkit {

std::string uuid_v4_text(std::array<std::uint8_t, 16> random) {
  random[6] = std::uint8_t((random[6] & 0x0f) | 0x40); // version 4
  random[8] = std::uint8_t((random[8] & 0x3f) | 0x80); // variant 10
  std::string text = platform::to_hex(random);
  // The groups of 8-4-4-4-12 digits, the last hyphen first so that each position still holds.
  for (std::size_t at : {20, 16, 12, 8})
    text.insert(at, 1, '-');
  return text;
}

std::string new_notification_identifier() {
  std::array<std::uint8_t, 16> random{};
  // getentropy fails only for more than 256 bytes or a bad buffer: an impossible state here.
  if (::getentropy(random.data(), random.size()) != 0)
    platform::fatal("hostkit: getentropy failed");
  return "com.orvenworks.zol." + uuid_v4_text(random);
}

} // namespace hostkit
