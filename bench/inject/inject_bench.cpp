// Runs `zolsim vhidd` in a fresh simulated Mac, once with a datagram protocol and once with a
// stream protocol, and times (a) a bare send of one keyboard-post-sized message on the service's
// socket and (b) a press-release pair through the instance's keyboard step and the driver client.
// Prints p50 and p99 of each and their ratio.
#include "instance.h"

#include "karabiner_virtual_hid_client/service_paths.h"
#include "karabiner_virtual_hid_client/virtual_keyboard.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"
#include "sim/testing/sim_root.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kWarmUp = 200;
constexpr int kRounds = 5000;

// zolsim lies in the same folder as this benchmark.
std::string program_beside_this_one(const char* name) {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    std::exit(1);
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

// The fake service, killed and reaped at the end.
class Service {
public:
  explicit Service(const char* protocol) {
    int out[2];
    if (::pipe(out) != 0)
      std::exit(1);
    platform::UniqueFd read_end(out[0]);
    platform::UniqueFd write_end(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_addclose(&actions, read_end.get());
    std::string zolsim = program_beside_this_one("zolsim");
    std::vector<std::string> args{zolsim, "vhidd", "--protocol", protocol, "--quiet"};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, zolsim.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    write_end.reset();
    std::string seen;
    char buffer[256];
    while (seen.find("ready") == std::string::npos) {
      ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
      if (n <= 0) {
        std::fprintf(stderr, "zolsim vhidd %s did not get ready\n", protocol);
        std::exit(1);
      }
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  ~Service() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

private:
  pid_t pid_ = -1;
};

platform::UnixAddress address_of(const std::string& path) {
  auto address = platform::unix_address(path);
  if (!address)
    std::exit(1);
  return *address;
}

struct Figures {
  double p50;
  double p99;
};

// Microseconds per run of `step`, after a warm-up.
Figures time_each(const std::function<void()>& step) {
  for (int i = 0; i < kWarmUp; ++i)
    step();
  std::vector<double> micros;
  micros.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    auto begin = std::chrono::steady_clock::now();
    step();
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
  }
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed: %s\n", what, std::strerror(errno));
    std::exit(1);
  }
}

// The bare send: one message of a keyboard post's size on a socket of our own.
Figures bare_datagram_sends() {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // The name `zolsim vhidd` binds its datagram socket under.
  platform::UnixAddress to =
      address_of(karabiner_virtual_hid_client::datagram_server_folder() + "/vhidd_server.sock");
  std::vector<std::uint8_t> message(73, 0);
  message[0] = 0x01;
  return time_each([&] {
    must(::sendto(fd.get(), message.data(), message.size(), MSG_NOSIGNAL, to.get(), to.length) ==
             73,
         "sendto");
  });
}

Figures bare_stream_writes() {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  platform::UnixAddress to = address_of(karabiner_virtual_hid_client::stream_service_socket());
  must(::connect(fd.get(), to.get(), to.length) == 0, "connect");
  // A length prefix and a payload of a keyboard post's length.
  std::vector<std::uint8_t> frame(83, 0);
  frame[3] = 79;
  frame[4] = 0x04;
  return time_each(
      [&] { must(::send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL) == 83, "send"); });
}

Figures press_release_pairs() {
  auto keyboard = karabiner_virtual_hid_client::new_virtual_keyboard();
  if (!keyboard) {
    std::fprintf(stderr, "new_virtual_keyboard: %s\n", keyboard.error().description.c_str());
    std::exit(1);
  }
  inputcaster::Instance instance(std::move(*keyboard), 1);
  return time_each([&] {
    must(instance.inject_hid_keyboard_input(0x04, false).has_value() &&
             instance.inject_hid_keyboard_input(0x04, true).has_value(),
         "inject");
  });
}

void report(const char* protocol, Figures bare, Figures pair) {
  std::printf("%-4s bare send        p50 %7.2f us  p99 %7.2f us\n", protocol, bare.p50, bare.p99);
  std::printf("%-4s press+release    p50 %7.2f us  p99 %7.2f us  (%.2fx / %.2fx the bare send)%s\n",
              protocol, pair.p50, pair.p99, pair.p50 / bare.p50, pair.p99 / bare.p99,
              pair.p99 < 200 ? "" : "  over the 200 us goal");
}

} // namespace

// `bench_inject`: both protocols in simulated Macs of its own. `bench_inject --bare v5|v8`: only
// the bare sends, on the service already running in $ZOL_SIM_ROOT (for inject.mjs, which times the
// JavaScript function itself), printed as "p50 P99" in microseconds.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--bare") {
    std::string_view protocol = argv[2];
    Figures bare = protocol == "v8" ? bare_stream_writes() : bare_datagram_sends();
    std::printf("%.3f %.3f\n", bare.p50, bare.p99);
    return 0;
  }
  std::printf("inputcaster keyboard step, %d rounds each\n", kRounds);
  {
    sim::testing::SimRoot root;
    Service service("v5");
    Figures bare = bare_datagram_sends();
    Figures pair = press_release_pairs();
    report("v5", bare, pair);
  }
  {
    sim::testing::SimRoot root;
    Service service("v8");
    Figures bare = bare_stream_writes();
    Figures pair = press_release_pairs();
    report("v8", bare, pair);
  }
  return 0;
}
