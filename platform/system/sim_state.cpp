#include "platform/system/sim_state.h"

#include "platform/system/fd_io.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

namespace platform::sim {

nlohmann::json read_state() {
  std::string path = sim_path("state.json");
  if (path.empty())
    return nlohmann::json::object();
  std::ifstream in(path);
  if (!in)
    return nlohmann::json::object();
  nlohmann::json state = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!state.is_object())
    return nlohmann::json::object();
  return state;
}

bool state_bool(std::string_view key, bool fallback) {
  nlohmann::json state = read_state();
  auto it = state.find(key);
  if (it == state.end() || !it->is_boolean())
    return fallback;
  return it->get<bool>();
}

std::optional<std::string> state_string(std::string_view key) {
  nlohmann::json state = read_state();
  auto it = state.find(key);
  if (it == state.end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

nlohmann::json state_member(std::string_view key, std::string_view member) {
  nlohmann::json state = read_state();
  auto object = state.find(key);
  if (object == state.end() || !object->is_object())
    return nullptr;
  auto value = object->find(member);
  return value == object->end() ? nlohmann::json(nullptr) : std::move(*value);
}

void append_log(const nlohmann::ordered_json& record) {
  std::string path = sim_path("log.jsonl");
  if (path.empty())
    return;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd)
    return;
  std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line.push_back('\n');
  while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  write_all(fd.get(), line);
}

} // namespace platform::sim
