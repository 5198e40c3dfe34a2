// The stream protocol family (v7, v8): length-prefixed frames on one connection, numbered
// requests that carry the protocol version, a heartbeat frame every second and a reader on the
// connection; the modules differ in the version, the request codes and what the reader does.
#pragma once

#include "coded_virtual_keyboard.h"
#include "protocols.h"

#include <cstdint>
#include <span>
#include <vector>

namespace karabiner_virtual_hid_client::detail {

struct StreamProtocol {
  std::uint16_t version;
  std::uint8_t initialize_code;
  std::uint8_t terminate_code;
  PostCodes posts;
  /// v8: the reader answers the service's own requests; v7: it drops all it reads.
  bool answers_service_requests;
};

/// Connects with `protocol` and writes its initialize request (request number 1).
NewVirtualKeyboard new_stream_virtual_keyboard(const StreamProtocol& protocol);

/// The payload's length as an unsigned 32-bit big-endian integer, then the payload.
std::vector<std::uint8_t> make_frame(std::span<const std::uint8_t> payload);

/// The answer to a service message, or an empty payload when it asks none: a payload of at least
/// 9 bytes whose first byte is 0x04 is answered with 0x05 and its bytes 1 to 8.
std::vector<std::uint8_t> answer_to(std::span<const std::uint8_t> message);

} // namespace karabiner_virtual_hid_client::detail
