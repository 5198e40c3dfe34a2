// The datagram protocol family (v2, v2_4, v3, v3_1, v5): one shape of request, one set-up and one
// heartbeat; the modules differ only in the header, the request codes and the initialize body.
#pragma once

#include "coded_virtual_keyboard.h"
#include "protocols.h"

#include <cstdint>
#include <span>
#include <string>

namespace karabiner_virtual_hid_client::detail {

struct DatagramProtocol {
  std::span<const std::uint8_t> header;
  std::uint8_t initialize_code;
  std::span<const std::uint8_t> initialize_body;
  std::uint8_t terminate_code;
  PostCodes posts;
};

/// Connects with `protocol` and sends its initialize request.
NewVirtualKeyboard new_datagram_virtual_keyboard(const DatagramProtocol& protocol);

/// The service socket: the first entry of `folder`, in the system's order, whose name ends with
/// ".sock", joined to `folder`. "not found" when none does.
tl::expected<std::string, Failure> find_service_socket(const std::string& folder);

/// The service's answer to a heartbeat: at least 5 bytes, the first 0x00.
bool is_heartbeat_answer(std::span<const std::uint8_t> datagram);

} // namespace karabiner_virtual_hid_client::detail
