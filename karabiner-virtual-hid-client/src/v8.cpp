// Protocol v8 of the driver service: the stream family with protocol version 7, whose reader
// answers the service's own requests.
#include "stream_protocol.h"

namespace karabiner_virtual_hid_client::v8 {

namespace {
constexpr detail::StreamProtocol kProtocol{
    .version = 7,
    .initialize_code = 0,
    .terminate_code = 1,
    .posts = {.keyboard = 6, .consumer = 7, .apple_vendor_keyboard = 8, .apple_vendor_top_case = 9},
    .answers_service_requests = true,
};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() { return detail::new_stream_virtual_keyboard(kProtocol); }

} // namespace karabiner_virtual_hid_client::v8
