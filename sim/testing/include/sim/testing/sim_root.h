// A fresh simulated Mac for one test: a short temporary root (socket paths must fit), set as
// ZOL_SIM_ROOT for this process and its children, and removed with everything in it at the end.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sim::testing {

class SimRoot {
public:
  SimRoot();
  ~SimRoot();
  SimRoot(const SimRoot&) = delete;
  SimRoot& operator=(const SimRoot&) = delete;

  const std::string& path() const { return path_; }
  /// `path()` followed by `relative` (which starts with "/").
  std::string at(std::string_view relative) const { return path_ + std::string(relative); }
  /// Writes `text` to the file at `relative`, making the folders above it.
  void write_file(std::string_view relative, std::string_view text) const;
  /// Reads the file at `relative`; empty when it is missing.
  std::string read_file(std::string_view relative) const;
  /// The records of sim/log.jsonl, one a line, in order; none when it is missing.
  std::vector<nlohmann::json> log_records() const;
  /// Sets one key of sim/state.json to the JSON text `json`.
  void set_state(std::string_view key, std::string_view json) const;

private:
  std::string path_;
};

/// The built program NAME (build/bin/NAME), found through ZOL_BUILD_DIR.
std::string built_program(std::string_view name);

/// Runs `argv` to its end and returns its standard output; `status` receives the exit status.
std::string run_program(const std::vector<std::string>& argv, int* status = nullptr);

} // namespace sim::testing
