// Protocol v3_1 of the driver service: the datagram family, whose header is 0x01, "c", "p" and
// protocol version 4.
#include "datagram_protocol.h"

namespace karabiner_virtual_hid_client::v3_1 {

namespace {
constexpr std::uint8_t kHeader[] = {0x01, 'c', 'p', 4, 0};
constexpr std::uint8_t kInitializeBody[] = {33, 0, 0, 0, 0, 0, 0, 0};
constexpr detail::DatagramProtocol kProtocol{kHeader, 1, kInitializeBody, 2, {7, 8, 9, 10}};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() {
  return detail::new_datagram_virtual_keyboard(kProtocol);
}

} // namespace karabiner_virtual_hid_client::v3_1
