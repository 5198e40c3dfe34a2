// `zolsim log`: what the simulated system was asked to do.
#include "command.h"

#include "platform/system/paths.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace zolsim {
namespace {

constexpr std::string_view kHelp =
    "usage: zolsim log [--api NAME]\n"
    "\n"
    "Prints $ZOL_SIM_ROOT/sim/log.jsonl, one JSON object a line in the order the calls were made;\n"
    "with --api only the records whose \"api\" is NAME.\n";

int run(std::span<char* const> args) {
  std::string api;
  if (args.size() == 2 && std::string_view(args[0]) == "--api")
    api = args[1];
  else if (!args.empty())
    return usage_error("log", "unknown arguments");
  std::ifstream in(platform::sim_path("log.jsonl"));
  std::string line;
  while (std::getline(in, line)) {
    if (!api.empty()) {
      nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
      if (!record.is_object() || record.value("api", "") != api)
        continue;
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

const CommandRegistration registration{
    {"log", "what the simulated system was asked to do", kHelp, run}};

} // namespace
} // namespace zolsim
