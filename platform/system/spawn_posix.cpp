#include "platform/system/spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

namespace {
// Owns the attributes for the length of one spawn.
class SpawnAttributes {
public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_)
      ::posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int set_up(const SpawnOptions& options) {
    if (!ok_)
      return ENOMEM;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.new_process_group)
      flags |= POSIX_SPAWN_SETPGROUP;
    if (int e = ::posix_spawnattr_setsigdefault(&attr_, &defaults); e != 0)
      return e;
    if (int e = ::posix_spawnattr_setsigmask(&attr_, &none); e != 0)
      return e;
    if (int e = ::posix_spawnattr_setpgroup(&attr_, 0); e != 0)
      return e;
    return ::posix_spawnattr_setflags(&attr_, flags);
  }
  const posix_spawnattr_t* get() const { return &attr_; }

private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

// Owns the file actions for the length of one spawn: the standard descriptors to put in place.
class SpawnFileActions {
public:
  SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnFileActions() {
    if (ok_)
      ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  int set_up(const SpawnOptions& options) {
    if (!ok_)
      return ENOMEM;
    for (auto [from, to] : {std::pair{options.standard_input, STDIN_FILENO},
                            std::pair{options.standard_output, STDOUT_FILENO}}) {
      if (from < 0)
        continue;
      if (int e = ::posix_spawn_file_actions_adddup2(&actions_, from, to); e != 0)
        return e;
      used_ = true;
    }
    return 0;
  }
  /// None when nothing is to be put in place.
  const posix_spawn_file_actions_t* get() const { return used_ ? &actions_ : nullptr; }

private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
  bool used_ = false;
};

// The inherited environment, with each of `set` in place of the entries of its name.
std::vector<char*> environment_with(std::span<const std::string> set) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<char*> out;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = std::any_of(set.begin(), set.end(),
                                [&](const std::string& s) { return name_of(s) == name_of(*e); });
    if (!replaced)
      out.push_back(*e);
  }
  for (const std::string& s : set)
    out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

} // namespace

tl::expected<pid_t, int> spawn_program(const std::string& path, std::span<const std::string> argv,
                                       SpawnOptions options) {
  SpawnAttributes attr;
  if (int e = attr.set_up(options); e != 0)
    return tl::unexpected(e);
  SpawnFileActions actions;
  if (int e = actions.set_up(options); e != 0)
    return tl::unexpected(e);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn, never posix_spawnp: the path is the program, whatever PATH says.
  std::vector<char*> environment = environment_with(options.set_environment);
  int e =
      ::posix_spawn(&pid, path.c_str(), actions.get(), attr.get(), args.data(), environment.data());
  if (e != 0)
    return tl::unexpected(e);
  return pid;
}

bool wait_exited_successfully(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR)
      return false;
  }
}

} // namespace platform
