#include "notification_identifier.h"

#include "platform/system/fatal.h"

#include <unistd.h>

namespace hostkit {

std::string uuid_v4_text(std::array<std::uint8_t, 16> random) {
  random[6] = std::uint8_t((random[6] & 0x0f) | 0x40); // version 4
  random[8] = std::uint8_t((random[8] & 0x3f) | 0x80); // variant 10
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < random.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text.push_back('-');
    text.push_back(digits[random[i] >> 4]);
    text.push_back(digits[random[i] & 0x0f]);
  }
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
