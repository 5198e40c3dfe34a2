// The fake Karabiner VirtualHIDDevice driver service of `zolsim vhidd`: its options, its log of
// every message, the manager application it installs, and its datagram and stream servers.
#pragma once

#include "platform/system/unique_fd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolsim::vhidd {

struct Options {
  std::string protocol;                       // v2, v2_4, v3, v3_1, v5, v7 or v8
  std::optional<std::string> manager_version; // CFBundleVersion to install; default by protocol
  bool binary_plist = false;
  bool install_manager = true;
  std::string socket_name = "vhidd_server.sock"; // datagram protocols
  std::string log_path;                          // default $ZOL_SIM_ROOT/sim/vhidd.log
  bool quiet = false;                            // log no message, only the events
  int answer_delay_ms = 0;
  bool no_answer = false;
  bool answer_junk = false; // junk datagrams before every heartbeat answer
  std::optional<std::uint64_t> stall_after;
  std::optional<std::uint64_t> close_after;
  std::optional<std::uint64_t> remove_after;
  /// Stream: written in order after each connection's first frame; raw bytes, or (when `bytes` is
  /// empty) a request frame of `long_length` payload bytes.
  struct Say {
    std::vector<std::uint8_t> bytes;
    std::uint32_t long_length = 0;
  };
  std::vector<Say> say;
};

/// Appends one line per event to the log file: "SECONDS.MICROS KIND TEXT"; for a message TEXT is
/// its bytes in hex, then the connection's number for a stream.
class Log {
public:
  explicit Log(const Options& options);
  void message(std::string_view kind, std::span<const std::uint8_t> bytes,
               std::string_view connection = {});
  void event(std::string_view kind, std::string_view text = {});

private:
  void write_line(std::string_view kind, std::string_view text);
  platform::UniqueFd fd_; // invalid when the log cannot be opened: nothing is logged
  bool quiet_;
};

/// The CFBundleVersion that `protocol` is served under when none is given.
std::optional<std::string> default_manager_version(std::string_view protocol);

/// Writes the manager application's Info.plist with `version`; false on failure.
bool install_manager(const std::string& version, bool binary);

/// "/Library/Application Support/org.pqrs/tmp/rootonly" + `relative`, mapped; made with its
/// folders when `make_folder`.
std::string root_only_path(std::string_view relative);

/// A socket of `type` bound at `path` (whatever was there is removed), listening if a stream; an
/// invalid descriptor, with the reason on standard error, on failure.
platform::UniqueFd bind_service_socket(const std::string& path, int type);

/// Parses hexadecimal text (spaces allowed) into bytes.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

int serve_datagram(const Options& options, Log& log);
int serve_stream(const Options& options, Log& log);

/// Blocks this thread until the process is killed.
[[noreturn]] void stay();

} // namespace zolsim::vhidd
