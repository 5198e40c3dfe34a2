// Protocol v3 of the driver service: the datagram family, whose header is 0x01, "c", "p" and
// protocol version 3.
#include "datagram_protocol.h"

namespace karabiner_virtual_hid_client::v3 {

namespace {
constexpr std::uint8_t kHeader[] = {0x01, 'c', 'p', 3, 0};
constexpr std::uint8_t kInitializeBody[] = {33, 0, 0, 0, 0, 0, 0, 0};
constexpr detail::DatagramProtocol kProtocol{
    .header = kHeader,
    .initialize_code = 1,
    .initialize_body = kInitializeBody,
    .terminate_code = 2,
    .posts = {.keyboard = 7,
              .consumer = 8,
              .apple_vendor_keyboard = 9,
              .apple_vendor_top_case = 10},
};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() {
  return detail::new_datagram_virtual_keyboard(kProtocol);
}

} // namespace karabiner_virtual_hid_client::v3
