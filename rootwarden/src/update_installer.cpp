// The update installer service: one request at a time, a package the application's own update
// requester names is checked and handed to a copy of the daemon in install mode, which installs it
// and answers the requester. Every refusal is silent: the requester learns of it only by the
// absence of an answer.
#include "services.h"

#include "datagram_request.h"
#include "install_processes.h"
#include "internal_ipc/macos_update_installer_request.h"
#include "platform/security/codesign.h"
#include "platform/system/paths.h"
#include "platform/system/program_arguments.h"
#include "platform/system/spawn.h"
#include "service_socket.h"
#include "staged_package.h"

#include <array>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

namespace rootwarden {

namespace {

constexpr std::string_view kUpdateInstallerSocket =
    "/private/var/run/com.orvenworks.zol.update-installer.sock";
constexpr std::size_t kMaxRequestSize = 1024;
// How often ended install-mode processes are collected while no request comes.
constexpr int kCollectIntervalMs = 250;

std::optional<internal_ipc::MacosUpdateInstallerRequest>
decode_request(const DatagramRequest& datagram, std::span<const char> buffer) {
  // A longer request is refused even when its first 1024 bytes happen to decode.
  if (datagram.truncated)
    return std::nullopt;
  auto request = internal_ipc::decode_update_installer_request(
      std::string_view(buffer.data(), datagram.size));
  // No file's path holds a NUL byte; a path cut at one would name another file.
  if (!request || request->pkg_path.find('\0') != std::string::npos)
    return std::nullopt;
  return *request;
}

bool pkgutil_accepts(const std::string& package_path) {
  std::string pkgutil = platform::system_path("/usr/sbin/pkgutil");
  std::vector<std::string> argv{pkgutil, "--check-signature", package_path};
  auto pid = platform::spawn_program(pkgutil, argv);
  return pid && platform::wait_exited_successfully(*pid);
}

void start_install_mode(StagedPackage package, const std::string& reply_path,
                        InstallProcesses& installs) {
  std::string self = platform::zeroth_argument();
  std::vector<std::string> argv{self, "patchporter", package.path(), reply_path};
  auto pid = platform::spawn_program(self, argv, {.new_process_group = true});
  if (pid)
    installs.add(*pid, std::move(package));
}

void handle_request(int socket, InstallProcesses& installs) {
  std::array<char, kMaxRequestSize> buffer;
  auto datagram = receive_datagram(socket, buffer);
  if (!datagram || !sent_by_application(*datagram))
    return;
  auto request = decode_request(*datagram, buffer);
  if (!request)
    return;
  // The answer goes to the path the requester's socket is bound to; without one there is nobody
  // to answer. A relative path names a place under the requester's working directory, which is
  // not install mode's, so it cannot be answered either.
  if (!datagram->sender_path || !datagram->sender_path->starts_with('/'))
    return;
  auto package = StagedPackage::stage(request->pkg_path);
  if (!package)
    return;
  if (!pkgutil_accepts(package->path()))
    return;
  if (!platform::security::package_signed_by(package->fd(), platform::security::kTeamIdentifier))
    return;
  start_install_mode(std::move(*package), *datagram->sender_path, installs);
}

bool wait_for_request(int socket) {
  pollfd p{socket, POLLIN, 0};
  return ::poll(&p, 1, kCollectIntervalMs) > 0;
}

} // namespace

void update_installer_main() {
  platform::UniqueFd socket = bind_service_socket(kUpdateInstallerSocket, SocketKind::Datagram);
  InstallProcesses installs;
  for (;;) {
    installs.collect_ended();
    if (wait_for_request(socket.get()))
      handle_request(socket.get(), installs);
  }
}

} // namespace rootwarden
