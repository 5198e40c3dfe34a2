// The update installer service: one request at a time, a package the application's own update
// requester names is checked and handed to a copy of the daemon in install mode, which installs it
// and answers the requester. Every refusal is silent: the requester learns of it only by the
// absence of an answer.
//
// A receiving thread checks each datagram's sender as it arrives, while the serving thread may be
// waiting for pkgutil, and hands what it accepts over to the serving thread.
#include "services.h"

#include "bounded_queue.h"
#include "datagram_request.h"
#include "install_processes.h"
#include "internal_ipc/macos_update_installer_request.h"
#include "internal_ipc/service_sockets.h"
#include "platform/security/codesign.h"
#include "platform/system/paths.h"
#include "platform/system/program_arguments.h"
#include "platform/system/spawn.h"
#include "requester.h"
#include "service_datagrams.h"
#include "staged_package.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rootwarden {

namespace {

constexpr std::size_t kMaxRequestSize = 1024;
// How often ended install-mode processes are collected while no request comes.
constexpr std::chrono::milliseconds kCollectInterval{250};
// Accepted requests that wait for the serving thread; more are dropped like any refusal.
constexpr std::size_t kWaitingRequests = 16;

/// A request whose sender has passed, for the serving thread.
struct AcceptedRequest {
  std::string pkg_path;
  std::string reply_path;
  Requester requester;
};

std::optional<internal_ipc::MacosUpdateInstallerRequest>
decode_request(const DatagramRequest& datagram, std::span<const char> buffer) {
  // A longer request is refused even when its first 1024 bytes happen to decode.
  if (datagram.truncated)
    return std::nullopt;
  auto request =
      internal_ipc::decode_update_installer_request(std::string_view(buffer.data(), datagram.size));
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

void start_install_mode(StagedPackage package, const AcceptedRequest& request,
                        InstallProcesses& installs) {
  std::string self = platform::zeroth_argument();
  std::vector<std::string> argv{self, "patchporter", package.path(), request.reply_path};
  auto pid = platform::spawn_program(
      self, argv,
      {.new_process_group = true,
       .set_environment = {requester_environment_entry(request.requester)}});
  if (pid)
    installs.add(*pid, std::move(package));
}

// The receiving thread: the sender, the request's form and the reply path, as each datagram comes.
[[noreturn]] void receive_requests(ServiceDatagrams& datagrams,
                                   BoundedQueue<AcceptedRequest>& accepted) {
  for (;;) {
    std::array<char, kMaxRequestSize> buffer;
    DatagramRequest datagram = datagrams.next_from_application(buffer);
    auto request = decode_request(datagram, buffer);
    if (!request)
      continue;
    // The answer goes to the path the requester's socket is bound to; without one there is
    // nobody to answer. A relative path names a place under the requester's working directory,
    // which is not install mode's, so it cannot be answered either.
    if (!datagram.sender_path || !datagram.sender_path->starts_with('/'))
      continue;
    (void)accepted.try_push({.pkg_path = std::move(request->pkg_path),
                             .reply_path = *datagram.sender_path,
                             .requester = {datagram.sender->uid, datagram.sender->gid}});
  }
}

// The serving thread's part: the package.
void handle_request(const AcceptedRequest& request, InstallProcesses& installs) {
  auto package = StagedPackage::stage(request.pkg_path);
  if (!package)
    return;
  if (!pkgutil_accepts(package->path()))
    return;
  if (!platform::security::package_signed_by(package->fd(), platform::security::kTeamIdentifier))
    return;
  start_install_mode(std::move(*package), request, installs);
}

} // namespace

void update_installer_main() {
  ServiceDatagrams datagrams(internal_ipc::kUpdateInstallerSocket);
  BoundedQueue<AcceptedRequest> accepted(kWaitingRequests);
  // Both live as long as this thread, which never returns.
  std::thread([&] { receive_requests(datagrams, accepted); }).detach();
  InstallProcesses installs;
  for (;;) {
    installs.collect_ended();
    if (auto request = accepted.pop_for(kCollectInterval))
      handle_request(*request, installs);
  }
}

} // namespace rootwarden
