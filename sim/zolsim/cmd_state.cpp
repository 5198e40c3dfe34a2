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
    "  renameUnsupported     []     an array of absolute folder paths at or below which a\n"
    "                               rename with flags (renameatx_np) answers ENOTSUP\n"
    "  locale                absent: from LC_ALL, LC_MESSAGES, LANG, the first one set\n"
    "                               (\"de_DE.UTF-8\" gives \"de_DE\", \"C\" and \"POSIX\" give\n"
    "                               \"en_US_POSIX\"); else a string, the current locale's\n"
    "                               identifier as it stands (\"fr_CA\")\n"
    "  voiceOverRunning      false  VoiceOver runs\n"
    "  noContentView         false  true: windows made from then on get no content view\n"
    "  speechDurationMs      absent: as long as the text's audio; else how many milliseconds\n"
    "                               every utterance of the speech synthesizer lasts\n"
    "  speechStartFails      false  true makes the speech synthesizer refuse to start speaking\n"
    "  session               {}     the session dictionary: an object whose keys are its keys\n"
    "                               (\"CGSSessionScreenIsLocked\" present: the screen is locked,\n"
    "                               whatever its value); null: no session dictionary\n"
    "  sounds                [\"Sosumi\"]  the names of the system's sounds\n"
    "  screenCapture         {\"request\":true,\"preflight\":true,\"shareableContent\":\"ok\"}\n"
    "                               screen recording: the answers of the request and of the\n"
    "                               preflight; the shareable content query succeeds (\"ok\"),\n"
    "                               fails (\"error\") or never answers (\"never\")\n"
    "  notifications         {\"authorization\":\"granted\",\"frontmost\":false}\n"
    "                               the answer to the notification permission request\n"
    "                               (\"granted\", \"denied\" or \"never\"); while frontmost, each\n"
    "                               notification goes to the delegate's will-present first\n"
    "  authorization         \"allow\"  the administrator dialog's answer: \"allow\" or \"deny\"\n"
    "  appleEvents           absent: every Apple Event Manager call succeeds; else\n"
    "                               {\"call\":\"AESend\",\"status\":-600}: that call fails with\n"
    "                               that status\n"
    "  trustSettingsFail     false  true makes every certificate trust-settings query fail\n";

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
