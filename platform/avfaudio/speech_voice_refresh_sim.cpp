// The voice refresh speaks the extension host's line protocol: one request line on standard input,
// whose end then ends the host, and one answer line on standard output. A host that has not
// answered within a few seconds advertised nothing; one still running then is killed, its answer
// kept. The record is replaced whole (written beside it, then renamed), so a reader sees one
// refresh or another.
#include "platform/avfaudio/speech_voice_refresh.h"

#include "platform/foundation/extension_place.h"
#include "platform/system/fd_io.h"
#include "platform/system/paths.h"
#include "platform/system/replace_file.h"
#include "platform/system/spawn.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::avfaudio {

namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(10);
// The installed extension's bundle identifier: the system lists each voice it advertises under
// this, a dot and the voice's own identifier.
constexpr std::string_view kExtensionBundleIdentifier = "com.orvenworks.zol.Speechsink";
// An answer of voices is a few hundred bytes; a host that writes more is not answering.
constexpr std::size_t kMaxAnswer = 1 << 20;

// Two connected ends: the child's (`read`) and ours (`write`). A stream socket in place of a pipe
// lets the request go out with MSG_NOSIGNAL, so a host that is gone costs no SIGPIPE.
struct Pipe {
  UniqueFd read, write;
};

std::optional<Pipe> make_pipe(bool socket) {
  int fds[2];
  int made =
      socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) : ::pipe2(fds, O_CLOEXEC);
  if (made != 0)
    return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The first line the host writes, once it has ended (closed its output) within the limit; none
// when it writes no line or is still running by then.
std::optional<std::string> read_answer_line(int fd,
                                            std::chrono::steady_clock::time_point deadline) {
  std::string text;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || text.size() > kMaxAnswer)
      return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    char chunk[4096];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::nullopt;
    if (n == 0) {
      std::size_t newline = text.find('\n');
      if (newline == std::string::npos)
        return std::nullopt;
      return text.substr(0, newline);
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

// Whether `child` has ended (not yet collected) by `deadline`, waited on through its pidfd.
bool exits_by(pid_t child, std::chrono::steady_clock::time_point deadline) {
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  if (!pidfd)
    return false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{pidfd.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR)
      continue;
    return ready > 0;
  }
}

// Runs the extension with the voices request; its answer's voices, or an empty list.
nlohmann::json query_extension_voices() {
  auto input = make_pipe(true);
  auto output = make_pipe(false);
  if (!input || !output)
    return nlohmann::json::array();
  std::string path = foundation::installed_speech_extension_path();
  std::string argv[] = {path};
  SpawnOptions options;
  options.standard_input = input->read.get();
  options.standard_output = output->write.get();
  auto child = spawn_program(path, argv, options);
  input->read.reset();
  output->write.reset();
  if (!child)
    return nlohmann::json::array();
  static constexpr std::string_view request = "{\"op\":\"voices\"}\n";
  // A host that is gone already answers nothing; the send's failure says no more than that.
  (void)send_all(input->write.get(), request);
  input->write.reset();
  auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  std::optional<std::string> line = read_answer_line(output->read.get(), deadline);
  // A host that answered and closed its output may still run on: it too has until the limit.
  if (!line || !exits_by(*child, deadline))
    ::kill(*child, SIGKILL); // it may be running still; it is ours to end
  output->read.reset();
  (void)wait_exited_successfully(*child);
  if (!line)
    return nlohmann::json::array();
  nlohmann::json answer = nlohmann::json::parse(*line, nullptr, false);
  if (!answer.is_object() || !answer.contains("voices") || !answer["voices"].is_array())
    return nlohmann::json::array();
  return answer["voices"];
}

} // namespace

void update_speech_voices() {
  std::string record = sim_path("speech-voices.json");
  if (record.empty())
    return;
  nlohmann::json voices = query_extension_voices();
  // A record that cannot be written leaves the last refresh's.
  (void)replace_file(record, nlohmann::json{{"voices", voices}}.dump() + "\n", 0644);
}

std::vector<std::string> provider_voice_identifiers() {
  std::vector<std::string> identifiers;
  std::string record = sim_path("speech-voices.json");
  if (record.empty())
    return identifiers;
  std::ifstream in(record);
  nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
  if (!state.is_object() || !state.contains("voices") || !state["voices"].is_array())
    return identifiers;
  for (const auto& voice : state["voices"])
    if (voice.is_object() && voice.contains("identifier") && voice["identifier"].is_string())
      identifiers.push_back(std::string(kExtensionBundleIdentifier) + "." +
                            voice["identifier"].get<std::string>());
  return identifiers;
}

} // namespace platform::avfaudio
