// `zolsim dgram`: speaks Unix datagrams for tests and the demo, which Node cannot: sends one
// datagram (from a bound or unbound socket) and prints any reply, or receives one as a service
// would and answers it.
#include "command.h"

#include "platform/system/hex.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zolsim {
namespace {

constexpr std::string_view kHelp =
    "usage: zolsim dgram send [--from PATH|@NAME] [--wait MS] [--count N] [--as-pid PID] [--text]\n"
    "                         SOCKET DATA [--then PROGRAM [ARG...]]\n"
    "       zolsim dgram recv [--reply DATA] [--wait MS] [--text] SOCKET\n"
    "\n"
    "SOCKET and PATH are file system paths as they lie on this machine (not mapped under\n"
    "$ZOL_SIM_ROOT). DATA is hex (\"00\"; \"\" for an empty datagram), or with --text the bytes\n"
    "of the argument itself.\n"
    "\n"
    "send  sends DATA as one datagram to SOCKET, from a socket bound at PATH (removed again at\n"
    "      the end; @NAME binds in the abstract namespace) or, without --from, from an unbound\n"
    "      one. With --wait it then waits up to MS milliseconds for a reply and prints it in hex\n"
    "      on one line; the process stays alive for that time even when no reply can come.\n"
    "      Exits 0 once the datagram is sent, 1 when it cannot be. --count sends N datagrams\n"
    "      of DATA, one after another. --then, which takes every argument after it, makes the\n"
    "      same process run PROGRAM with ARGs (exec) once everything is sent, in place of the\n"
    "      wait: a sender whose program changes after it sent. --as-pid attaches credentials\n"
    "      naming the process PID (as this process's namespace numbers it) instead of this\n"
    "      one, which the kernel allows only to a process that administers that namespace:\n"
    "      a sender that passes itself off as another.\n"
    "recv  binds SOCKET (removing whatever lies there), waits for one datagram (up to MS\n"
    "      milliseconds with --wait, else forever) and prints one JSON line\n"
    "      {\"data\":HEX,\"from\":PATH|null}; with --reply it sends DATA back to the sender's\n"
    "      path. Exits 1 when nothing came in time.\n";

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(std::string(hex.substr(i, 2)).c_str(), "%2x", &value) != 1)
      return std::nullopt;
    out.push_back(static_cast<char>(value));
  }
  return out;
}

// An address for PATH, or for the abstract NAME after "@".
std::optional<platform::UnixAddress> address_of(std::string_view path) {
  if (path.starts_with('@'))
    return platform::abstract_unix_address(path.substr(1));
  return platform::unix_address(path);
}

struct Options {
  std::optional<std::string> from;
  std::optional<std::string> reply;
  int wait_ms = -1;
  int count = 1;
  std::optional<pid_t> as_pid;
  bool text = false;
  std::vector<std::string> then;
  std::vector<std::string> positional;
};

std::optional<Options> parse(std::span<char* const> args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    bool has_value = i + 1 < args.size();
    if (a == "--from" && has_value)
      o.from = args[++i];
    else if (a == "--reply" && has_value)
      o.reply = args[++i];
    else if (a == "--wait" && has_value)
      o.wait_ms = std::atoi(args[++i]);
    else if (a == "--count" && has_value)
      o.count = std::atoi(args[++i]);
    else if (a == "--as-pid" && has_value)
      o.as_pid = static_cast<pid_t>(std::atoi(args[++i]));
    else if (a == "--text")
      o.text = true;
    else if (a == "--then" && has_value) {
      o.then.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a.starts_with("--"))
      return std::nullopt;
    else
      o.positional.emplace_back(a);
  }
  return o;
}

std::optional<std::string> data_of(const Options& o, const std::string& arg) {
  return o.text ? std::optional<std::string>(arg) : from_hex(arg);
}

// The file of a socket bound at a path, removed when the command ends.
struct BoundPath {
  std::string path;
  ~BoundPath() {
    if (!path.empty())
      ::unlink(path.c_str());
  }
};

bool bind_at(int fd, const std::string& path, BoundPath& bound) {
  auto addr = address_of(path);
  if (!path.starts_with('@')) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
      ::unlink(path.c_str());
  }
  if (!addr || ::bind(fd, addr->get(), addr->length) != 0) {
    std::fprintf(stderr, "zolsim dgram: cannot bind %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (!path.starts_with('@'))
    bound.path = path;
  return true;
}

bool readable_within(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, wait_ms)) < 0 && errno == EINTR) {
  }
  return r > 0;
}

// The same process goes on as `argv` (close-on-exec drops the sending socket).
int run_instead(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  std::fprintf(stderr, "zolsim dgram: cannot run %s: %s\n", args[0], std::strerror(errno));
  return 1;
}

// One datagram; with `as_pid`, carrying credentials that name that process.
ssize_t send_one(int fd, const std::string& data, const platform::UnixAddress& to,
                 std::optional<pid_t> as_pid) {
  iovec iov{const_cast<char*>(data.data()), data.size()};
  msghdr msg{};
  msg.msg_name = const_cast<sockaddr_un*>(&to.address);
  msg.msg_namelen = to.length;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))]{};
  if (as_pid) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_CREDENTIALS;
    c->cmsg_len = CMSG_LEN(sizeof(ucred));
    ucred cred{*as_pid, ::getuid(), ::getgid()};
    std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
  }
  return ::sendmsg(fd, &msg, MSG_NOSIGNAL);
}

int send(const Options& o) {
  if (o.positional.size() != 2)
    return usage_error("dgram", "send needs SOCKET and DATA");
  auto data = data_of(o, o.positional[1]);
  if (!data)
    return usage_error("dgram", "DATA is not hex");
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  BoundPath bound;
  if (!fd || (o.from && !bind_at(fd.get(), *o.from, bound)))
    return 1;
  auto to = address_of(o.positional[0]);
  for (int i = 0; i < o.count; ++i) {
    if (!to || send_one(fd.get(), *data, *to, o.as_pid) < 0) {
      std::fprintf(stderr, "zolsim dgram: cannot send to %s: %s\n", o.positional[0].c_str(),
                   to ? std::strerror(errno) : "not a socket address");
      return 1;
    }
  }
  if (!o.then.empty())
    return run_instead(o.then);
  if (o.wait_ms <= 0)
    return 0;
  if (!o.from) {
    // Nothing can answer an unbound socket; staying alive keeps the sender's process checkable.
    ::usleep(static_cast<useconds_t>(o.wait_ms) * 1000);
    return 0;
  }
  if (readable_within(fd.get(), o.wait_ms)) {
    char buffer[65536];
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n >= 0)
      std::printf("%s\n",
                  platform::to_hex(std::string_view(buffer, static_cast<size_t>(n))).c_str());
  }
  return 0;
}

int recv(const Options& o) {
  if (o.positional.size() != 1)
    return usage_error("dgram", "recv needs SOCKET");
  std::optional<std::string> reply;
  if (o.reply && !(reply = data_of(o, *o.reply)))
    return usage_error("dgram", "the reply is not hex");
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  BoundPath bound;
  if (!fd || !bind_at(fd.get(), o.positional[0], bound))
    return 1;
  if (!readable_within(fd.get(), o.wait_ms))
    return 1;
  std::vector<char> buffer(65536);
  sockaddr_un from{};
  socklen_t from_length = sizeof from;
  ssize_t n = ::recvfrom(fd.get(), buffer.data(), buffer.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), &from_length);
  if (n < 0)
    return 1;
  nlohmann::json line{
      {"data", platform::to_hex(std::string_view(buffer.data(), static_cast<size_t>(n)))},
      {"from", nullptr}};
  bool named = from_length > offsetof(sockaddr_un, sun_path) && from.sun_path[0] != '\0';
  if (named)
    line["from"] = std::string(from.sun_path);
  std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
  if (reply && named)
    (void)::sendto(fd.get(), reply->data(), reply->size(), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&from), from_length);
  return 0;
}

int run(std::span<char* const> args) {
  if (args.empty())
    return usage_error("dgram", "send or recv?");
  auto options = parse(args.subspan(1));
  if (!options)
    return usage_error("dgram", "unknown option");
  std::string_view verb = args[0];
  if (verb == "send")
    return send(*options);
  if (verb == "recv")
    return recv(*options);
  return usage_error("dgram", "send or recv?");
}

const CommandRegistration registration{
    {"dgram", "send a Unix datagram and print any reply, or receive one", kHelp, run}};

} // namespace
} // namespace zolsim
