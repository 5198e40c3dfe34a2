// `zolsim vhidd`: a fake Karabiner VirtualHIDDevice driver service that speaks one of the seven
// client protocols from the service's side, logs every message, and misbehaves on request.
#include "command.h"
#include "vhidd_service.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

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

template <typename T> std::optional<T> parse_number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

int run_manager(std::span<char* const> args) {
  if (args.empty() || args.size() > 2 ||
      (args.size() == 2 && std::string_view(args[1]) != "--binary"))
    return usage_error("vhidd", "usage: zolsim vhidd manager VERSION [--binary]");
  return vhidd::install_manager(args[0], args.size() == 2) ? 0 : 1;
}

int run(std::span<char* const> args) {
  if (!args.empty() && std::string_view(args[0]) == "manager")
    return run_manager(args.subspan(1));
  vhidd::Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= args.size())
        return std::nullopt;
      return std::string_view(args[++i]);
    };
    auto number = [&]() -> std::optional<std::uint64_t> {
      auto v = value();
      return v ? parse_number<std::uint64_t>(*v) : std::nullopt;
    };
    if (a == "--protocol") {
      auto v = value();
      if (!v)
        return usage_error("vhidd", "--protocol needs a value");
      options.protocol = *v;
    } else if (a == "--manager-version") {
      auto v = value();
      if (!v)
        return usage_error("vhidd", "--manager-version needs a value");
      options.manager_version = std::string(*v);
    } else if (a == "--binary-plist") {
      options.binary_plist = true;
    } else if (a == "--no-manager") {
      options.install_manager = false;
    } else if (a == "--socket-name") {
      auto v = value();
      if (!v || v->empty() || v->find('/') != std::string_view::npos)
        return usage_error("vhidd", "--socket-name needs a file name");
      options.socket_name = *v;
    } else if (a == "--log") {
      auto v = value();
      if (!v)
        return usage_error("vhidd", "--log needs a file");
      options.log_path = *v;
    } else if (a == "--quiet") {
      options.quiet = true;
    } else if (a == "--answer-delay") {
      auto n = number();
      if (!n || *n > 3600000)
        return usage_error("vhidd", "--answer-delay needs milliseconds");
      options.answer_delay_ms = static_cast<int>(*n);
    } else if (a == "--no-answer") {
      options.no_answer = true;
    } else if (a == "--answer-junk") {
      options.answer_junk = true;
    } else if (a == "--stall-after" || a == "--close-after" || a == "--remove-after") {
      auto n = number();
      if (!n)
        return usage_error("vhidd", std::string(a) + " needs a count");
      (a == "--stall-after"   ? options.stall_after
       : a == "--close-after" ? options.close_after
                              : options.remove_after) = *n;
    } else if (a == "--say") {
      auto v = value();
      auto bytes = v ? vhidd::parse_hex(*v) : std::nullopt;
      if (!bytes)
        return usage_error("vhidd", "--say needs hexadecimal bytes");
      if (bytes->empty())
        return usage_error("vhidd", "--say needs at least one byte");
      options.say.push_back({std::move(*bytes), 0});
    } else if (a == "--say-long") {
      auto v = value();
      auto n = v ? parse_number<std::uint32_t>(*v) : std::nullopt;
      if (!n)
        return usage_error("vhidd", "--say-long needs a length");
      options.say.push_back({{}, *n});
    } else {
      return usage_error("vhidd", "unknown argument \"" + std::string(a) + "\"");
    }
  }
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

const CommandRegistration registration{
    {"vhidd", "a fake Karabiner VirtualHIDDevice driver service", kHelp, run}};

} // namespace
} // namespace zolsim
