// `zolsim state`: reads and changes what the simulated system answers.
#include "command.h"

#include "platform/system/paths.h"
#include "platform/system/sim_state.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zolsim {
namespace {

constexpr std::string_view kHelp =
    "usage: zolsim state get [KEY]\n"
    "       zolsim state set KEY JSON\n"
    "       zolsim state unset KEY\n"
    "\n"
    "Keys of $ZOL_SIM_ROOT/sim/state.json, each with its default (a missing file means every\n"
    "default):\n"
    "  inputMonitoring       true   Input Monitoring permission of the application: without it,\n"
    "                               opening a keyboard without seizing it fails\n"
    "  accessibilityTrusted  true   the application is a trusted accessibility client\n"
    "  displays              one main display "
    "{\"id\":1,\"x\":0,\"y\":0,\"width\":1440,\"height\":900}\n"
    "                               an array of such objects, the first one the main display\n"
    "  volumes               absent: the mount table; else an array of {\"path\",\"name\"} "
    "objects\n"
    "                               (a listed volume's root folder is called by its name)\n"
    "  fileSystemTypes       absent: the mount table's types; else an object from a mount's\n"
    "                               absolute path to the type name statfs gives at or below it\n"
    "                               (\"apfs\", \"hfs\", ...); the longest path that holds wins\n"
    "  locale                absent: from LC_ALL, LC_MESSAGES, LANG, the first one set\n"
    "                               (\"de_DE.UTF-8\" gives \"de_DE\", \"C\" and \"POSIX\" give\n"
    "                               \"en_US_POSIX\"); else a string, the current locale's\n"
    "                               identifier as it stands (\"fr_CA\")\n";

bool write_state(const nlohmann::json& state) {
  std::string path = platform::sim_path("state.json");
  if (path.empty()) {
    std::fprintf(stderr, "zolsim state: ZOL_SIM_ROOT is not set\n");
    return false;
  }
  ::mkdir(platform::sim_path("").c_str(), 0777);
  std::string temp = path + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << state.dump() << '\n';
    if (!out) {
      std::fprintf(stderr, "zolsim state: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  // A rename, so that a reader never sees half a file.
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

int run(std::span<char* const> args) {
  if (args.empty())
    return usage_error("state", "missing verb");
  std::string_view verb = args[0];
  nlohmann::json state = platform::sim::read_state();
  if (verb == "get") {
    if (args.size() == 1) {
      std::printf("%s\n", state.dump().c_str());
      return 0;
    }
    auto it = state.find(std::string_view(args[1]));
    if (it == state.end())
      return 1;
    std::printf("%s\n", it->dump().c_str());
    return 0;
  }
  if (verb == "set") {
    if (args.size() != 3)
      return usage_error("state", "set takes KEY and JSON");
    nlohmann::json value = nlohmann::json::parse(args[2], nullptr, false);
    if (value.is_discarded())
      return usage_error("state", "the value is not JSON");
    state[args[1]] = std::move(value);
    return write_state(state) ? 0 : 1;
  }
  if (verb == "unset") {
    if (args.size() != 2)
      return usage_error("state", "unset takes KEY");
    state.erase(std::string(args[1]));
    return write_state(state) ? 0 : 1;
  }
  return usage_error("state", "unknown verb");
}

const CommandRegistration registration{
    {"state", "read and change what the simulated system answers", kHelp, run}};

} // namespace
} // namespace zolsim
