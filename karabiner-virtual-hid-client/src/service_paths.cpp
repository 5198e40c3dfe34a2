#include "karabiner_virtual_hid_client/service_paths.h"

#include "platform/system/paths.h"

#include <initializer_list>

namespace karabiner_virtual_hid_client {

namespace {
// The name this client binds its own datagram socket under, in the client folder.
constexpr std::string_view kClientSocketName = "zol-client.sock";

// `names`, joined by "/" below the root-only folder, mapped.
std::string in_root_only_folder(std::initializer_list<std::string_view> names) {
  std::string path(kRootOnlyFolder);
  for (std::string_view name : names)
    path.append("/").append(name);
  return platform::system_path(path);
}
} // namespace

std::string datagram_server_folder() { return in_root_only_folder({kServerFolderName}); }

std::string datagram_client_socket() {
  return in_root_only_folder({kClientFolderName, kClientSocketName});
}

std::string stream_service_socket() { return in_root_only_folder({kServiceSocketName}); }

} // namespace karabiner_virtual_hid_client
