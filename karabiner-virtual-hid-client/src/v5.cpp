// Protocol v5 of the driver service: the datagram family, whose header is 0x01, "c", "p" and
// protocol version 5; its initialize body names the vendor (5824), the product (10203) and the
// country code (33).
#include "datagram_protocol.h"

namespace karabiner_virtual_hid_client::v5 {

namespace {
constexpr std::uint8_t kHeader[] = {0x01, 'c', 'p', 5, 0};
constexpr std::uint8_t kInitializeBody[] = {0xC0, 0x16, 0, 0, 0,  0, 0, 0, 0xDB, 0x27, 0, 0,
                                            0,    0,    0, 0, 33, 0, 0, 0, 0,    0,    0, 0};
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

} // namespace karabiner_virtual_hid_client::v5
