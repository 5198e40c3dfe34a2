// Protocol v7 of the driver service: the stream family with protocol version 6, whose reader
// drops all it reads.
#include "stream_protocol.h"

namespace karabiner_virtual_hid_client::v7 {

namespace {
constexpr detail::StreamProtocol kProtocol{
    .version = 6,
    .initialize_code = 1,
    .terminate_code = 2,
    .posts = {.keyboard = 7,
              .consumer = 8,
              .apple_vendor_keyboard = 9,
              .apple_vendor_top_case = 10},
    .answers_service_requests = false,
};
} // namespace

NewVirtualKeyboard new_virtual_keyboard() { return detail::new_stream_virtual_keyboard(kProtocol); }

} // namespace karabiner_virtual_hid_client::v7
