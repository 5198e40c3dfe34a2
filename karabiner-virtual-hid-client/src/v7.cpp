// Protocol v7 of the driver service: the stream family with protocol version 6, whose reader
// drops all it reads.
#include "stream_protocol.h"

namespace karabiner_virtual_hid_client::v7 {

namespace {
constexpr detail::StreamProtocol kProtocol{6, 1, 2, {7, 8, 9, 10}, false};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() { return detail::new_stream_virtual_keyboard(kProtocol); }

} // namespace karabiner_virtual_hid_client::v7
