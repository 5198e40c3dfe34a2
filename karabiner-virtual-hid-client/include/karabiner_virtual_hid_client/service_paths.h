// Where the driver service's sockets lie: all under its root-only folder. The client reaches the
// service there, and the daemon's permission repair opens the folder and the service's sockets to
// the user's processes. The constants are the fixed macOS paths and names; the functions give the
// paths mapped, like every fixed path of the system.
#pragma once

#include <string>
#include <string_view>

namespace karabiner_virtual_hid_client {

/// The driver's root-only folder, which holds every entry below.
inline constexpr std::string_view kRootOnlyFolder =
    "/Library/Application Support/org.pqrs/tmp/rootonly";

/// The stream protocols' service socket, in the root-only folder.
inline constexpr std::string_view kServiceSocketName = "karabiner_virtual_hid_device_service.sock";

/// The folder of the datagram protocols' service socket (its first entry, in the system's order,
/// whose name `is_server_socket_name` accepts), in the root-only folder.
inline constexpr std::string_view kServerFolderName = "vhidd_server";

/// Whether an entry of the server folder may be the service socket: its name ends with ".sock"
/// (".sock" alone included), compared as bytes, so that a name that is not UTF-8 counts too.
constexpr bool is_server_socket_name(std::string_view name) { return name.ends_with(".sock"); }

/// The folder of the datagram protocols' client sockets, in the root-only folder.
inline constexpr std::string_view kClientFolderName = "vhidd_client";

/// "/Library/Application Support/org.pqrs/tmp/rootonly/vhidd_server", mapped.
std::string datagram_server_folder();
/// "/Library/Application Support/org.pqrs/tmp/rootonly/vhidd_client/zol-client.sock", mapped.
std::string datagram_client_socket();
/// "/Library/Application Support/org.pqrs/tmp/rootonly/karabiner_virtual_hid_device_service.sock",
/// mapped.
std::string stream_service_socket();

} // namespace karabiner_virtual_hid_client
