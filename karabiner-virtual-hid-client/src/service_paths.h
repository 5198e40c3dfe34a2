// Where the driver service's sockets lie: all under its root-only folder, mapped like every fixed
// path of the system.
#pragma once

#include <string>

namespace karabiner_virtual_hid_client::detail {

/// "/Library/Application Support/org.pqrs/tmp/rootonly/vhidd_server", mapped.
std::string datagram_server_folder();
/// "/Library/Application Support/org.pqrs/tmp/rootonly/vhidd_client/zol-client.sock", mapped.
std::string datagram_client_socket();
/// "/Library/Application Support/org.pqrs/tmp/rootonly/karabiner_virtual_hid_device_service.sock",
/// mapped.
std::string stream_service_socket();

} // namespace karabiner_virtual_hid_client::detail
