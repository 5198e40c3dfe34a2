// `zolsim pb`: the general pasteboard, acted on as another application of the Mac would: it
// copies text and files, shows what the pasteboard holds, or clears it.
#include "command.h"

#include "platform/appkit/pasteboard.h"
#include "platform/system/paths.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zolsim {
namespace {

namespace appkit = platform::appkit;

constexpr std::string_view kHelp =
    "usage: zolsim pb copy [--text S] [--file PATH]...\n"
    "       zolsim pb show\n"
    "       zolsim pb clear\n"
    "\n"
    "Acts on the general pasteboard of the simulated Mac ($ZOL_SIM_ROOT/sim/pasteboard/).\n"
    "  copy   copies as another application does: one clearContents (the change count goes up\n"
    "         by one), then one item per option in command-line order. --text S is a string\n"
    "         (public.utf8-plain-text); --file PATH a file URL (public.file-url) of PATH made\n"
    "         absolute, percent-encoded, with \"/\" appended for a folder.\n"
    "  show   prints one line of JSON: {\"changeCount\":N,\"items\":[{TYPE:VALUE},...]}, the\n"
    "         items in order.\n"
    "  clear  clearContents only.\n";

// Without a simulated Mac the pasteboard would be this process's own, gone as it ends.
bool have_root() {
  if (!platform::sim_root().empty())
    return true;
  std::fprintf(stderr, "zolsim pb: ZOL_SIM_ROOT is not set\n");
  return false;
}

int copy(std::span<char* const> args) {
  std::vector<appkit::PasteboardObject> objects;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view option = args[i];
    if (i + 1 >= args.size() || (option != "--text" && option != "--file"))
      return usage_error("pb", "copy takes --text S and --file PATH options");
    if (option == "--text") {
      objects.emplace_back(std::string(args[i + 1]));
      continue;
    }
    struct stat status {};
    bool folder = ::stat(args[i + 1], &status) == 0 && S_ISDIR(status.st_mode);
    objects.emplace_back(appkit::FileUrl::file_url_with_path(args[i + 1], folder));
  }
  if (!have_root())
    return 1;
  // One change of the store, so that a poll never finds the pasteboard cleared and not written.
  if (!appkit::Pasteboard::general()->clear_and_write(objects)) {
    std::fprintf(stderr, "zolsim pb: the pasteboard refused the items\n");
    return 1;
  }
  return 0;
}

int show() {
  auto pasteboard = appkit::Pasteboard::general();
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& item : pasteboard->items())
    items.push_back({{item.type, item.value}});
  nlohmann::ordered_json shown = {{"changeCount", pasteboard->change_count()}, {"items", items}};
  std::printf("%s\n", shown.dump().c_str());
  return 0;
}

int run(std::span<char* const> args) {
  std::string_view action = args.empty() ? "" : args[0];
  if (action == "copy")
    return copy(args.subspan(1));
  if (action == "show" && args.size() == 1)
    return have_root() ? show() : 1;
  if (action == "clear" && args.size() == 1) {
    if (!have_root())
      return 1;
    appkit::Pasteboard::general()->clear_contents();
    return 0;
  }
  return usage_error("pb", "unknown arguments");
}

const CommandRegistration registration{
    {"pb", "the general pasteboard: copy, show, clear", kHelp, run}};

} // namespace
} // namespace zolsim
