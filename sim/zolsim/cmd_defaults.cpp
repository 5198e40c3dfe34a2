// `zolsim defaults`: the user's preference suites, read and written as the system's own
// preferences are, one key at a time, with every value's type shown.
#include "command.h"

#include "platform/foundation/user_defaults.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace zolsim {
namespace {

constexpr std::string_view kHelp =
    "usage: zolsim defaults read SUITE [KEY]\n"
    "       zolsim defaults write SUITE KEY VALUE\n"
    "       zolsim defaults delete SUITE KEY\n"
    "\n"
    "The user's preference suites, the property lists <home>/Library/Preferences/SUITE.plist\n"
    "(\"com.apple.VoiceOver4/default\" is default.plist in the folder com.apple.VoiceOver4).\n"
    "A value is written and shown as one tagged JSON object, so that its type is kept:\n"
    "  {\"bool\":true} {\"integer\":-5} {\"real\":0.5} {\"string\":\"...\"} {\"data\":\"<hex>\"}\n"
    "  {\"date\":<seconds after 2001-01-01 UTC>} {\"array\":[VALUE,...]} "
    "{\"dict\":{\"KEY\":VALUE,...}}\n"
    "Signed and unsigned integers are both {\"integer\":N}, as in the file.\n"
    "\n"
    "read SUITE prints every key of the suite as one JSON object ({} when it has none); read "
    "SUITE\n"
    "KEY prints the key's value, or exits with status 1 when the key is absent. write stores "
    "VALUE\n"
    "under KEY; delete removes KEY. Each write changes only its key, under the suite's lock.\n";

std::unique_ptr<platform::foundation::NSUserDefaults> open_suite(std::string_view suite) {
  auto defaults = platform::foundation::NSUserDefaults::initWithSuiteName(suite);
  if (!defaults)
    std::fprintf(stderr, "zolsim defaults: \"%.*s\" is no suite name\n",
                 static_cast<int>(suite.size()), suite.data());
  return defaults;
}

// A value as one line of JSON. A file may hold strings that are no UTF-8: their bad bytes are
// shown as U+FFFD rather than ending the tool.
void print_value(const nlohmann::ordered_json& value) {
  std::printf("%s\n",
              value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

int read_suite(const platform::foundation::NSUserDefaults& defaults) {
  nlohmann::ordered_json domain = defaults.dictionaryRepresentation().to_tagged_json();
  print_value(domain["dict"]);
  return 0;
}

int run(std::span<char* const> args) {
  if (args.size() < 2)
    return usage_error("defaults", "a verb and a suite are needed");
  std::string_view verb = args[0];
  auto defaults = open_suite(args[1]);
  if (!defaults)
    return 2;
  if (verb == "read" && args.size() == 2)
    return read_suite(*defaults);
  if (verb == "read" && args.size() == 3) {
    auto value = defaults->objectForKey(args[2]);
    if (!value)
      return 1;
    print_value(value->to_tagged_json());
    return 0;
  }
  if (verb == "write" && args.size() == 4) {
    auto json = nlohmann::ordered_json::parse(args[3], nullptr, false);
    auto value = platform::foundation::PropertyList::from_tagged_json(json);
    if (!value)
      return usage_error("defaults", value.error());
    if (!defaults->setObject(*value, args[2])) {
      std::fprintf(stderr, "zolsim defaults: cannot write %s\n", defaults->path().c_str());
      return 1;
    }
    return 0;
  }
  if (verb == "delete" && args.size() == 3) {
    if (!defaults->setObject(std::nullopt, args[2])) {
      std::fprintf(stderr, "zolsim defaults: cannot write %s\n", defaults->path().c_str());
      return 1;
    }
    return 0;
  }
  return usage_error("defaults", "unknown verb or arguments");
}

const CommandRegistration registration{
    {"defaults", "the user's preference suites, typed values", kHelp, run}};

} // namespace
} // namespace zolsim
