#include "sim/testing/sim_root.h"

#include "platform/system/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sim::testing {

SimRoot::SimRoot() {
  char tmpl[] = "/tmp/zs.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr)
    platform::fatal("cannot make a simulation root");
  path_ = tmpl;
  std::filesystem::create_directories(path_ + "/sim");
  ::setenv("ZOL_SIM_ROOT", path_.c_str(), 1);
}

SimRoot::~SimRoot() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  ::unsetenv("ZOL_SIM_ROOT");
}

void SimRoot::write_file(std::string_view relative, std::string_view text) const {
  std::filesystem::path p = at(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string SimRoot::read_file(std::string_view relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<nlohmann::json> SimRoot::log_records() const {
  std::vector<nlohmann::json> records;
  std::istringstream lines(read_file("/sim/log.jsonl"));
  for (std::string line; std::getline(lines, line);)
    records.push_back(nlohmann::json::parse(line));
  return records;
}

void SimRoot::set_state(std::string_view key, std::string_view json) const {
  nlohmann::json state = nlohmann::json::parse(read_file("/sim/state.json"), nullptr, false);
  if (!state.is_object())
    state = nlohmann::json::object();
  state[std::string(key)] = nlohmann::json::parse(json);
  write_file("/sim/state.json", state.dump());
}

std::string built_program(std::string_view name) {
  const char* dir = std::getenv("ZOL_BUILD_DIR");
  std::string base = dir != nullptr ? dir : ".";
  return base + "/bin/" + std::string(name);
}

std::string run_program(const std::vector<std::string>& argv, int* status) {
  std::string command;
  for (const std::string& a : argv) {
    command += '\'';
    for (char c : a)
      command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' ";
  }
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr)
    platform::fatal("popen failed");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  int st = ::pclose(p);
  if (status != nullptr)
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

} // namespace sim::testing
