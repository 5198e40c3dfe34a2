// `zolsim hid`: plugs simulated HID devices in and out, posts their input values and lists them,
// through the registry that `zolsim hidd` serves.
#include "command.h"

#include "hid_definitions/lib.h"
#include "hid_registry_wire/registry_connection.h"
#include "hid_registry_wire/wire.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

namespace zolsim {
namespace {

using hid_registry_wire::RegistryConnection;
using nlohmann::json;
namespace iokit = platform::iokit;
namespace wire = hid_registry_wire;
namespace key = hid_registry_wire::key;

constexpr std::string_view kHelp =
    "usage: zolsim hid add [--page P] [--usage U] [--no-seize] [--no-open]\n"
    "       zolsim hid remove ID\n"
    "       zolsim hid value ID PAGE USAGE INT [--repeat N | --sequence N]\n"
    "       zolsim hid value ID --stdin\n"
    "       zolsim hid list\n"
    "\n"
    "Acts on the HID registry of `zolsim hidd`.\n"
    "  add     plugs in a device (default: a keyboard, usage page 1, usage 6) and prints its\n"
    "          registry entry ID in decimal. --no-seize makes every open with the seize option\n"
    "          fail; --no-open makes every open fail.\n"
    "  remove  unplugs the device: its terminate notifications go out.\n"
    "  value   posts one input value (usage page, usage, integer value) and prints who received\n"
    "          it: \"seized PID\", \"opened PID[,PID...]\" or \"system\". --repeat N posts the "
    "same\n"
    "          value N times in a row and prints once; --sequence N posts N values in a row\n"
    "          whose usage counts up by one from USAGE (wrapping at 2^32) and prints once.\n"
    "          --stdin posts one value for each line\n"
    "          \"PAGE USAGE INT\" of standard input as it arrives and prints one answer a line.\n"
    "  list    prints one line per device: \"ID PAGE USAGE free\", \"ID PAGE USAGE seized PID\" "
    "or\n"
    "          \"ID PAGE USAGE opened PID[,PID...]\".\n";

std::optional<RegistryConnection> connect_registry() {
  auto connection = RegistryConnection::connect();
  if (!connection)
    std::fprintf(stderr, "zolsim hid: no HID registry is running (start `zolsim hidd`)\n");
  return connection;
}

/// Sends `request`; prints the failure and answers none when it is refused.
std::optional<json> ask(RegistryConnection& registry, const json& request) {
  std::optional<json> reply = registry.request(request);
  if (!reply) {
    std::fprintf(stderr, "zolsim hid: the registry went away\n");
    return std::nullopt;
  }
  if (!wire::succeeded(*reply)) {
    std::fprintf(stderr, "zolsim hid: %s\n", reply->value(key::kMessage, "refused").c_str());
    return std::nullopt;
  }
  return reply;
}

int add(std::span<char* const> args) {
  std::uint32_t page = hid_definitions::usage_page::kGenericDesktop;
  std::uint32_t usage = hid_definitions::generic_desktop::kKeyboard;
  bool seizable = true, openable = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if ((a == "--page" || a == "--usage") && i + 1 < args.size()) {
      auto n = parse_number<std::uint32_t>(args[++i]);
      if (!n)
        return usage_error("hid", "the page and usage are numbers from 0 to 4294967295");
      (a == "--page" ? page : usage) = *n;
    } else if (a == "--no-seize") {
      seizable = false;
    } else if (a == "--no-open") {
      openable = false;
    } else {
      return usage_error("hid", "unknown option for add");
    }
  }
  auto registry = connect_registry();
  if (!registry)
    return 1;
  auto reply = ask(*registry, wire::add_request(page, usage, seizable, openable));
  if (!reply)
    return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(reply->at(key::kId).get<std::uint64_t>()));
  return 0;
}

int remove(std::span<char* const> args) {
  std::optional<std::uint64_t> id;
  if (args.size() != 1 || !(id = parse_number<std::uint64_t>(args[0])))
    return usage_error("hid", "remove takes a registry entry ID");
  auto registry = connect_registry();
  if (!registry)
    return 1;
  return ask(*registry, wire::remove_request(*id)) ? 0 : 1;
}

/// The request for "PAGE USAGE INT", or none when the words are not those numbers.
std::optional<json> value_request(std::uint64_t id, std::string_view page, std::string_view usage,
                                  std::string_view value) {
  auto p = parse_number<std::uint32_t>(page);
  auto u = parse_number<std::uint32_t>(usage);
  auto v = parse_number<std::int64_t>(value);
  if (!p || !u || !v)
    return std::nullopt;
  return wire::value_request(id, iokit::HidValue(iokit::HidElement(*p, *u), *v));
}

int value_lines(RegistryConnection& registry, std::uint64_t id) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string page, usage, value;
    if (!(words >> page >> usage >> value)) {
      std::fprintf(stderr, "zolsim hid: expected \"PAGE USAGE INT\", got \"%s\"\n", line.c_str());
      return 2;
    }
    auto request = value_request(id, page, usage, value);
    if (!request) {
      std::fprintf(stderr, "zolsim hid: bad value \"%s\"\n", line.c_str());
      return 2;
    }
    auto reply = ask(registry, *request);
    if (!reply)
      return 1;
    std::printf("%s\n", reply->value(key::kTo, "").c_str());
    std::fflush(stdout);
  }
  return 0;
}

int value(std::span<char* const> args) {
  std::optional<std::uint64_t> id;
  if (args.empty() || !(id = parse_number<std::uint64_t>(args[0])))
    return usage_error("hid", "value takes a registry entry ID first");
  if (args.size() == 2 && std::string_view(args[1]) == "--stdin") {
    auto registry = connect_registry();
    return registry ? value_lines(*registry, *id) : 1;
  }
  bool counted = args.size() == 6 && (std::string_view(args[4]) == "--repeat" ||
                                      std::string_view(args[4]) == "--sequence");
  if (args.size() != 4 && !counted)
    return usage_error("hid", "value takes ID PAGE USAGE INT [--repeat N | --sequence N]");
  auto request = value_request(*id, args[1], args[2], args[3]);
  if (!request)
    return usage_error("hid",
                       "PAGE and USAGE are numbers from 0 to 4294967295, INT a 64-bit integer");
  if (args.size() == 6) {
    auto repeat = parse_number<std::uint64_t>(args[5]);
    if (!repeat || *repeat == 0)
      return usage_error("hid", "--repeat and --sequence take a positive count");
    (*request)[key::kRepeat] = *repeat;
    (*request)[key::kSequence] = std::string_view(args[4]) == "--sequence";
  }
  auto registry = connect_registry();
  if (!registry)
    return 1;
  auto reply = ask(*registry, *request);
  if (!reply)
    return 1;
  std::printf("%s\n", reply->value(key::kTo, "").c_str());
  return 0;
}

int list(std::span<char* const> args) {
  if (!args.empty())
    return usage_error("hid", "list takes no arguments");
  auto registry = connect_registry();
  if (!registry)
    return 1;
  auto reply = ask(*registry, wire::list_request());
  if (!reply)
    return 1;
  for (const json& d : reply->value(key::kDevices, json::array()))
    std::printf(
        "%llu %u %u %s\n", static_cast<unsigned long long>(d.value(key::kId, std::uint64_t{0})),
        d.value(key::kPage, 0u), d.value(key::kUsage, 0u), d.value(key::kState, "").c_str());
  return 0;
}

int run(std::span<char* const> args) {
  if (args.empty())
    return usage_error("hid", "missing verb");
  std::string_view verb = args[0];
  std::span<char* const> rest = args.subspan(1);
  if (verb == "add")
    return add(rest);
  if (verb == "remove")
    return remove(rest);
  if (verb == "value")
    return value(rest);
  if (verb == "list")
    return list(rest);
  return usage_error("hid", "unknown verb");
}

const CommandRegistration registration{
    {"hid", "plug HID devices in and out, post their values, list them", kHelp, run}};

} // namespace
} // namespace zolsim
