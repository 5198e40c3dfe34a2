// patchporter: the command-line step of a self-update. It asks rootwarden to install a package,
// waits until rootwarden reports that the installation has succeeded, and relaunches the
// application. Every failure ends it with status 1, a description on standard error and no
// relaunch.
#include "bundle_path.h"
#include "internal_ipc/macos_update_installer_request.h"
#include "internal_ipc/service_sockets.h"
#include "platform/system/paths.h"
#include "platform/system/spawn.h"
#include "platform/system/standard_descriptors.h"
#include "reply_socket.h"
#include "temp_directory.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace patchporter {

namespace {

// The signature check, the copy and the system installer's run of an application package take a
// few minutes on a slow Mac; a request that rootwarden refused never gets an answer, and this is
// how long the requester keeps waiting for one.
constexpr std::chrono::minutes kReplyWait{10};
constexpr int kFailed = 1;

int fail(const std::string& description) {
  std::fprintf(stderr, "patchporter: %s\n", description.c_str());
  return kFailed;
}

tl::expected<void, std::string> relaunch(const std::string& bundle, bool background) {
  std::string open = platform::system_path("/usr/bin/open");
  std::vector<std::string> argv{open, bundle};
  if (background) {
    argv.emplace_back("--args");
    argv.emplace_back("--startup");
  }
  auto pid = platform::spawn_program(open, argv);
  if (!pid)
    return tl::unexpected("cannot run " + open + ": " + std::strerror(pid.error()));
  if (!platform::wait_exited_successfully(*pid))
    return tl::unexpected(open + " failed");
  return {};
}

int run(int argc, char** argv) {
  if (argc < 2)
    return fail("usage: patchporter PACKAGE [--background]");
  std::string package = argv[1];
  bool background = argc >= 3 && std::strcmp(argv[2], "--background") == 0;
  auto bundle = application_bundle_path(argv[0]);
  if (!bundle)
    return fail(std::string("cannot tell the application bundle from ") + argv[0]);
  auto request = internal_ipc::to_json(internal_ipc::MacosUpdateInstallerRequest{package});
  if (!request)
    return fail("the package path is not UTF-8");

  auto directory = temporary_directory();
  if (!directory)
    return fail(directory.error());
  auto socket = ReplySocket::bind_fresh(*directory);
  if (!socket)
    return fail(socket.error());
  std::string installer = platform::system_path(internal_ipc::kUpdateInstallerSocket);
  if (auto sent = socket->send(*request, installer); !sent)
    return fail(sent.error());
  if (auto replied = socket->wait_for_reply(kReplyWait); !replied)
    return fail(replied.error());
  socket->remove_file();

  if (auto relaunched = relaunch(*bundle, background); !relaunched)
    return fail(relaunched.error());
  return 0;
}

} // namespace

} // namespace patchporter

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  platform::reopen_closed_standard_descriptors();
  return patchporter::run(argc, argv);
}
