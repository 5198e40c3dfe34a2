#include "fake_service.h"

#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "sim/testing/sim_root.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kvhc_testing {

FakeService::FakeService(std::vector<std::string> args) {
  std::string program = sim::testing::built_program("zolsim");
  std::vector<std::string> argv{program, "vhidd"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv)
    raw.push_back(a.data());
  raw.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(out[0]);
    return;
  }
  std::string seen;
  while (seen.find("ready\n") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0)
      break;
    char buf[256];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0)
      break;
    seen.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ready_ = seen.find("ready\n") != std::string::npos;
}

FakeService::~FakeService() {
  // A failed test shows what the service saw.
  if (::testing::Test::HasFailure()) {
    std::ifstream in(platform::sim_path("vhidd.log"));
    std::string line;
    while (std::getline(in, line))
      std::fprintf(stderr, "vhidd.log: %.200s\n", line.c_str());
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
}

std::vector<LogLine> FakeService::log() const {
  std::vector<LogLine> out;
  std::ifstream in(platform::sim_path("vhidd.log"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string time;
    LogLine l;
    fields >> time >> l.kind >> l.text >> l.connection;
    out.push_back(l);
  }
  return out;
}

bool is_heartbeat(const std::string& hex) { return hex == "0088130000" || hex == "0000000100"; }

std::vector<std::string> FakeService::requests(bool with_heartbeats) const {
  std::vector<std::string> out;
  for (const LogLine& l : log())
    if (l.kind == "recv" && (with_heartbeats || !is_heartbeat(l.text)))
      out.push_back(l.text);
  return out;
}

std::vector<std::string> FakeService::heartbeats() const {
  std::vector<std::string> out;
  for (const LogLine& l : log())
    if (l.kind == "recv" && is_heartbeat(l.text))
      out.push_back(l.text);
  return out;
}

bool FakeService::wait_until(const std::function<bool(const std::vector<LogLine>&)>& done) const {
  // Every line the service logs is a write to its log file. The watch is in place before the
  // first look, so a line written after a look always wakes the wait that follows it.
  platform::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch ||
      ::inotify_add_watch(watch.get(), platform::sim_path("vhidd.log").c_str(), IN_MODIFY) < 0)
    return done(log()); // no log to watch: nothing more will come
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done(log())) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd p{watch.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
      return false;
    char events[4096];
    while (::read(watch.get(), events, sizeof events) > 0) {
    }
  }
  return true;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

namespace {
int entries(const char* folder) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr)
    return -1;
  int n = 0;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.')
      ++n;
  ::closedir(dir);
  return n;
}
} // namespace

int open_descriptors() { return entries("/proc/self/fd"); }
int threads() { return entries("/proc/self/task"); }

int threads_settled(int at_most) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int n = threads();
  // Nothing tells a process when the kernel drops a thread from /proc/self/task: look again.
  while (n > at_most && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = threads();
  }
  return n;
}

} // namespace kvhc_testing
