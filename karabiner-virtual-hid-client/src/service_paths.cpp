#include "service_paths.h"

#include "platform/system/paths.h"

#include <string_view>

namespace karabiner_virtual_hid_client::detail {

namespace {
constexpr std::string_view kRootOnlyFolder = "/Library/Application Support/org.pqrs/tmp/rootonly";

std::string in_root_only_folder(std::string_view relative) {
  return platform::system_path(std::string(kRootOnlyFolder).append("/").append(relative));
}
} // namespace

std::string datagram_server_folder() { return in_root_only_folder("vhidd_server"); }

std::string datagram_client_socket() { return in_root_only_folder("vhidd_client/zol-client.sock"); }

std::string stream_service_socket() {
  return in_root_only_folder("karabiner_virtual_hid_device_service.sock");
}

} // namespace karabiner_virtual_hid_client::detail
