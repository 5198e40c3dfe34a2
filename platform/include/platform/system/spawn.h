// Starting the system's tools and the program's own copies. A program is always named by its full
// path and never looked up on PATH.
#pragma once

#include <span>
#include <string>
#include <sys/types.h>
#include <tl/expected.hpp>
#include <vector>

namespace platform {

struct SpawnOptions {
  /// Runs the child in a process group of its own (its group id equals its process id), so that
  /// signals sent to the parent's group do not reach it.
  bool new_process_group = false;
  /// "NAME=VALUE" entries that the child's environment holds in place of any inherited entry of
  /// the same name.
  std::vector<std::string> set_environment;
  /// Descriptors that the child gets as its standard input and output in place of the inherited
  /// ones (-1: inherited). The parent keeps its own copies.
  int standard_input = -1;
  int standard_output = -1;
};

/// Starts the program at `path` with `argv` (the zeroth argument first). The child inherits the
/// standard descriptors (but those that `options` puts in place), the environment (with
/// `options.set_environment`) and the working directory, and starts with SIGPIPE at its default
/// action and no signal blocked, whatever the parent ignores or blocks. Returns the child's process
/// id, or the errno of the failure (also when the program cannot be run).
tl::expected<pid_t, int> spawn_program(const std::string& path, std::span<const std::string> argv,
                                       SpawnOptions options = {});

/// Waits for the child `pid` to end; true when it exited normally with status 0.
bool wait_exited_successfully(pid_t pid);

} // namespace platform
