// Protocol v8 of the driver service: the stream family with protocol version 7, whose reader
// answers the service's own requests.
#include "stream_protocol.h"

namespace karabiner_virtual_hid_client::v8 {

namespace {
constexpr detail::StreamProtocol kProtocol{7, 0, 1, {6, 7, 8, 9}, true};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() { return detail::new_stream_virtual_keyboard(kProtocol); }

} // namespace karabiner_virtual_hid_client::v8
