// `zolsim vhidd`: a fake Karabiner VirtualHIDDevice driver service that speaks one of the seven
// client protocols from the service's side, logs every message, and misbehaves on request.
#include "command.h"
#include "vhidd_service.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace zolsim {
namespace {

constexpr std::string_view kHelp =
    "usage: zolsim vhidd --protocol vN [OPTIONS]\n"
    "       zolsim vhidd manager VERSION [--binary]\n"
    "\n"
    "Serves as the driver service of protocol vN (v2, v2_4, v3, v3_1, v5: datagram; v7, v8:\n"
    "stream) until killed, under \"/Library/Application Support/org.pqrs/tmp/rootonly\":\n"
    "datagram protocols bind \"vhidd_server/vhidd_server.sock\" (and make \"vhidd_client\"),\n"
    "stream protocols listen on \"karabiner_virtual_hid_device_service.sock\". Once the socket is\n"
    "bound it prints \"ready\" on a line of standard output.\n"
    "\n"
    "Before serving it installs the driver's manager application,\n"
    "\"/Applications/.Karabiner-VirtualHIDDevice-Manager.app/Contents/Info.plist\", with the\n"
    "\"CFBundleVersion\" that selects vN (v2 2.3.0, v2_4 2.4.0, v3 3.0.0, v3_1 3.1.0, v5 5.0.0,\n"
    "v7 7.0.0, v8 8.0.0). `zolsim vhidd manager VERSION` only installs it, with any version text.\n"
    "\n"
    "Log ($ZOL_SIM_ROOT/sim/vhidd.log, or --log FILE): one line per event,\n"
    "\"SECONDS.MICROS KIND TEXT\". KIND \"recv\" is a message received, TEXT its bytes in\n"
    "lowercase hex (a datagram whole; a stream frame with its length prefix, then a space and the\n"
    "connection's number); \"send\" is what the service sent, in the same form; the others are\n"
    "listen, accept, eof, closed, stalled, removed, send-long and failures.\n"
    "\n"
    "Datagram heartbeats (first byte 0x00) are answered to their sender with the same bytes.\n"
    "\n"
    "options:\n"
    "  --manager-version TEXT  install TEXT as the bundle version instead\n"
    "  --binary-plist          write the Info.plist in binary form (default XML)\n"
    "  --no-manager            install no manager application\n"
    "  --socket-name NAME      the datagram server socket's name in vhidd_server\n"
    "  --log FILE              log to FILE\n"
    "  --quiet                 log events only, no message (for benchmarks)\n"
    "  --answer-delay MS       answer heartbeats MS milliseconds late\n"
    "  --no-answer             never answer heartbeats\n"
    "  --answer-junk           on each heartbeat send at once a 4-byte datagram and one that\n"
    "                          begins 0x01, ahead of the answer (late with --answer-delay)\n"
    "  --stall-after N         after N messages (a stream's: per connection) stop reading\n"
    "  --close-after N         after N messages close the connection (stream) or the socket\n"
    "  --remove-after N        after N messages (all connections) remove the socket file\n"
    "  --say HEX               stream: after a connection's first frame write these raw bytes\n"
    "                          (repeatable, in order)\n"
    "  --say-long LENGTH       stream: likewise a request frame of LENGTH payload bytes\n"
    "                          (0x04, request number 0x63, filler 0xEE)\n";

int run_manager(std::span<char* const> args) {
  if (args.empty() || args.size() > 2 ||
      (args.size() == 2 && std::string_view(args[1]) != "--binary"))
    return usage_error("vhidd", "usage: zolsim vhidd manager VERSION [--binary]");
  return vhidd::install_manager(args[0], args.size() == 2) ? 0 : 1;
}

/// The command line, one argument at a time: each option takes its value from what follows it.
class Arguments {
public:
  explicit Arguments(std::span<char* const> args) : args_(args) {}

  /// The next argument; none at the end.
  std::optional<std::string_view> next() {
    if (at_ == args_.size())
      return std::nullopt;
    return std::string_view(args_[at_++]);
  }

  /// The next argument read as a decimal number; none at the end or when it is not one.
  template <typename T> std::optional<T> next_number() {
    auto text = next();
    return text ? parse_number<T>(*text) : std::nullopt;
  }

private:
  std::span<char* const> args_;
  std::size_t at_ = 0;
};

/// What an option that cannot be read says in its usage error; none when it was read.
using Refusal = std::optional<std::string>;

/// One option: its name and the step that reads it into the service's options.
struct OptionEntry {
  std::string_view name;
  Refusal (*read)(Arguments& in, vhidd::Options& options);
};

// An option without a value: sets `Flag` to `Value`.
template <bool vhidd::Options::*Flag, bool Value>
Refusal set_flag(Arguments&, vhidd::Options& options) {
  options.*Flag = Value;
  return std::nullopt;
}

// The next argument as the option's text; without one, `refusal` is the usage error.
template <typename Field> Refusal read_text(Arguments& in, const char* refusal, Field& field) {
  auto text = in.next();
  if (!text)
    return refusal;
  field = std::string(*text);
  return std::nullopt;
}

Refusal read_count(Arguments& in, std::string_view option, std::optional<std::uint64_t>& count) {
  auto n = in.next_number<std::uint64_t>();
  if (!n)
    return std::string(option) + " needs a count";
  count = *n;
  return std::nullopt;
}

constexpr OptionEntry kOptions[] = {
    {"--protocol",
     [](Arguments& in, vhidd::Options& o) {
       return read_text(in, "--protocol needs a value", o.protocol);
     }},
    {"--manager-version",
     [](Arguments& in, vhidd::Options& o) {
       return read_text(in, "--manager-version needs a value", o.manager_version);
     }},
    {"--binary-plist", set_flag<&vhidd::Options::binary_plist, true>},
    {"--no-manager", set_flag<&vhidd::Options::install_manager, false>},
    {"--socket-name",
     [](Arguments& in, vhidd::Options& o) -> Refusal {
       auto v = in.next();
       if (!v || v->empty() || v->find('/') != std::string_view::npos)
         return "--socket-name needs a file name";
       o.socket_name = *v;
       return std::nullopt;
     }},
    {"--log", [](Arguments& in,
                 vhidd::Options& o) { return read_text(in, "--log needs a file", o.log_path); }},
    {"--quiet", set_flag<&vhidd::Options::quiet, true>},
    {"--answer-delay",
     [](Arguments& in, vhidd::Options& o) -> Refusal {
       auto n = in.next_number<std::uint64_t>();
       if (!n || *n > 3600000)
         return "--answer-delay needs milliseconds";
       o.answer_delay_ms = static_cast<int>(*n);
       return std::nullopt;
     }},
    {"--no-answer", set_flag<&vhidd::Options::no_answer, true>},
    {"--answer-junk", set_flag<&vhidd::Options::answer_junk, true>},
    {"--stall-after",
     [](Arguments& in, vhidd::Options& o) {
       return read_count(in, "--stall-after", o.stall_after);
     }},
    {"--close-after",
     [](Arguments& in, vhidd::Options& o) {
       return read_count(in, "--close-after", o.close_after);
     }},
    {"--remove-after",
     [](Arguments& in, vhidd::Options& o) {
       return read_count(in, "--remove-after", o.remove_after);
     }},
    {"--say",
     [](Arguments& in, vhidd::Options& o) -> Refusal {
       auto v = in.next();
       auto bytes = v ? vhidd::parse_hex(*v) : std::nullopt;
       if (!bytes)
         return "--say needs hexadecimal bytes";
       if (bytes->empty())
         return "--say needs at least one byte";
       o.say.push_back({std::move(*bytes), 0});
       return std::nullopt;
     }},
    {"--say-long",
     [](Arguments& in, vhidd::Options& o) -> Refusal {
       auto n = in.next_number<std::uint32_t>();
       if (!n)
         return "--say-long needs a length";
       o.say.push_back({{}, *n});
       return std::nullopt;
     }},
};

/// The service's options from the command line, read in order; the first option that cannot be
/// read, or an argument that is no option, gives the usage error's message.
tl::expected<vhidd::Options, std::string> parse_options(std::span<char* const> args) {
  vhidd::Options options;
  Arguments in(args);
  while (std::optional<std::string_view> argument = in.next()) {
    const auto* entry = std::find_if(std::begin(kOptions), std::end(kOptions),
                                     [&](const OptionEntry& e) { return e.name == *argument; });
    if (entry == std::end(kOptions))
      return tl::unexpected("unknown argument \"" + std::string(*argument) + "\"");
    if (Refusal refusal = entry->read(in, options))
      return tl::unexpected(std::move(*refusal));
  }
  return options;
}

/// Installs the manager application (unless told not to), then serves the protocol until killed.
int serve(const vhidd::Options& options) {
  auto version = vhidd::default_manager_version(options.protocol);
  if (!version)
    return usage_error("vhidd", "--protocol must be one of v2, v2_4, v3, v3_1, v5, v7, v8");
  if (options.install_manager &&
      !vhidd::install_manager(options.manager_version.value_or(*version), options.binary_plist)) {
    std::fprintf(stderr, "zolsim vhidd: cannot install the manager application\n");
    return 1;
  }
  vhidd::Log log(options);
  bool stream = options.protocol == "v7" || options.protocol == "v8";
  return stream ? vhidd::serve_stream(options, log) : vhidd::serve_datagram(options, log);
}

int run(std::span<char* const> args) {
  if (!args.empty() && std::string_view(args[0]) == "manager")
    return run_manager(args.subspan(1));
  auto options = parse_options(args);
  if (!options)
    return usage_error("vhidd", options.error());
  return serve(*options);
}

const CommandRegistration registration{
    {"vhidd", "a fake Karabiner VirtualHIDDevice driver service", kHelp, run}};

} // namespace
} // namespace zolsim
