// zolsim: the control tool of the simulated Mac, for tests, benchmarks and the demo alike.
#include "command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zolsim {

namespace {
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}

const Command* find(std::string_view name) {
  for (const Command& c : commands())
    if (c.name == name)
      return &c;
  return nullptr;
}

int help(std::span<char* const> args) {
  if (!args.empty()) {
    const Command* c = find(args[0]);
    if (c == nullptr) {
      std::fprintf(stderr, "zolsim: no help on \"%s\"\n", args[0]);
      return 2;
    }
    std::fwrite(c->help.data(), 1, c->help.size(), stdout);
    return 0;
  }
  std::printf("usage: zolsim COMMAND [ARGS...]\n\n"
              "Controls the simulated Mac rooted at $ZOL_SIM_ROOT.\n\ncommands:\n");
  std::vector<Command> sorted = commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& c : sorted)
    std::printf("  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                static_cast<int>(c.summary.size()), c.summary.data());
  std::printf("\n`zolsim help COMMAND` tells more.\n");
  return 0;
}

const CommandRegistration help_registration{{"help", "this text, or `help COMMAND` for one command",
                                             "usage: zolsim help [COMMAND]\n", help}};
} // namespace

CommandRegistration::CommandRegistration(const Command& command) { commands().push_back(command); }

int usage_error(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "zolsim %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
  if (const Command* c = find(command))
    std::fwrite(c->help.data(), 1, c->help.size(), stderr);
  return 2;
}

} // namespace zolsim

int main(int argc, char** argv) {
  using namespace zolsim;
  if (argc < 2)
    return help({});
  const Command* c = find(argv[1]);
  if (c == nullptr) {
    std::fprintf(stderr, "zolsim: unknown command \"%s\" (try `zolsim help`)\n", argv[1]);
    return 2;
  }
  return c->run(std::span<char* const>(argv + 2, static_cast<size_t>(argc - 2)));
}
