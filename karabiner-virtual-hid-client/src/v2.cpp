// Protocol v2 of the driver service: the datagram family, whose header is 0x01 and 10600 as a
// 64-bit integer.
#include "datagram_protocol.h"

namespace karabiner_virtual_hid_client::v2 {

namespace {
constexpr std::uint8_t kHeader[] = {0x01, 0x68, 0x29, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kInitializeBody[] = {33, 0, 0, 0, 0, 0, 0, 0};
constexpr detail::DatagramProtocol kProtocol{
    .header = kHeader,
    .initialize_code = 3,
    .initialize_body = kInitializeBody,
    .terminate_code = 4,
    .posts = {.keyboard = 11,
              .consumer = 12,
              .apple_vendor_keyboard = 13,
              .apple_vendor_top_case = 14},
};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() {
  return detail::new_datagram_virtual_keyboard(kProtocol);
}

} // namespace karabiner_virtual_hid_client::v2
