// vhid_bench: keyboard reports posted per second through the driver client to `zolsim vhidd`,
// over the datagram (v5) and the stream (v8) transport, beside a bare send loop of the same
// bytes on the same service socket. Prints both rates and their ratio.
#include "karabiner_virtual_hid_client/service_paths.h"
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include "platform/system/fatal.h"
#include "platform/system/unique_dir.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvhc = karabiner_virtual_hid_client;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPosts = 100000;
constexpr int kRounds = 3;

std::string zolsim_path() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zolsim";
}

// `zolsim vhidd --protocol P --quiet`, until the end of the benchmark.
class Service {
public:
  explicit Service(const char* protocol) {
    int out[2];
    if (::pipe(out) != 0)
      platform::fatal("pipe");
    platform::UniqueFd read_end(out[0]);
    platform::UniqueFd write_end(out[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(write_end.get(), 1);
      std::string program = zolsim_path();
      ::execl(program.c_str(), program.c_str(), "vhidd", "--protocol", protocol, "--quiet",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    write_end.reset();
    char buf[16];
    if (::read(read_end.get(), buf, sizeof buf) <= 0)
      platform::fatal("zolsim vhidd did not start");
  }
  ~Service() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

private:
  pid_t pid_;
};

platform::UnixAddress address_of(const std::string& path) {
  auto address = platform::unix_address(path);
  if (!address)
    platform::fatal("socket path too long");
  return *address;
}

std::string datagram_server() {
  std::string folder = kvhc::datagram_server_folder();
  platform::UniqueDir dir(::opendir(folder.c_str()));
  while (dir && (errno = 0, true)) {
    const dirent* e = ::readdir(dir.get());
    if (e == nullptr)
      break;
    if (kvhc::is_server_socket_name(e->d_name))
      return folder + "/" + e->d_name;
  }
  platform::fatal("no datagram server socket");
}

double per_second(Clock::duration d) { return kPosts / std::chrono::duration<double>(d).count(); }

double client_rate() {
  auto keyboard = kvhc::new_virtual_keyboard();
  if (!keyboard)
    platform::fatal("new_virtual_keyboard: " + keyboard.error().description);
  kvhc::KeyboardInputReport report;
  auto start = Clock::now();
  for (int i = 0; i < kPosts; ++i) {
    report.set_key(0, static_cast<std::uint16_t>(4 + (i & 15)));
    if (!(*keyboard)->post_keyboard_input_report(report))
      platform::fatal("post failed");
  }
  return per_second(Clock::now() - start);
}

// The same 73-byte v5 keyboard request, sent as it is, with nothing around it.
double bare_datagram_rate() {
  platform::UnixAddress to = address_of(datagram_server());
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  std::vector<std::uint8_t> request{0x01, 0x63, 0x70, 0x05, 0x00, 0x07};
  request.resize(73);
  request[6] = 1;
  auto start = Clock::now();
  for (int i = 0; i < kPosts; ++i) {
    request[9] = static_cast<std::uint8_t>(4 + (i & 15));
    if (::sendto(fd.get(), request.data(), request.size(), MSG_NOSIGNAL, to.get(), to.length) !=
        static_cast<ssize_t>(request.size()))
      platform::fatal("sendto failed");
  }
  return per_second(Clock::now() - start);
}

// The same 83-byte v8 keyboard frame, written as it is on a connection of its own.
double bare_stream_rate() {
  platform::UnixAddress to = address_of(kvhc::stream_service_socket());
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.get(), to.get(), to.length) != 0)
    platform::fatal("connect failed");
  std::vector<std::uint8_t> frame{0, 0, 0, 79, 0x04, 0, 0, 0, 0, 0, 0, 0, 2, 0x07, 0x00, 0x06};
  frame.resize(83);
  frame[16] = 1;
  auto start = Clock::now();
  for (int i = 0; i < kPosts; ++i) {
    frame[19] = static_cast<std::uint8_t>(4 + (i & 15));
    if (::send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size()))
      platform::fatal("send failed");
  }
  return per_second(Clock::now() - start);
}

void measure(const char* protocol, const char* transport, double (*bare)()) {
  Service service(protocol);
  double best_client = 0, best_bare = 0;
  for (int round = 0; round < kRounds; ++round) {
    best_client = std::max(best_client, client_rate());
    best_bare = std::max(best_bare, bare());
  }
  std::printf("%-8s (%s)  client %10.0f reports/s   bare send %10.0f /s   ratio %.2f\n", transport,
              protocol, best_client, best_bare, best_client / best_bare);
}

} // namespace

int main() {
  char root[] = "/tmp/zs.XXXXXX";
  if (::mkdtemp(root) == nullptr)
    platform::fatal("mkdtemp");
  ::setenv("ZOL_SIM_ROOT", root, 1);
  std::printf("%d keyboard reports per round, best of %d rounds\n", kPosts, kRounds);
  measure("v5", "datagram", bare_datagram_rate);
  measure("v8", "stream", bare_stream_rate);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
