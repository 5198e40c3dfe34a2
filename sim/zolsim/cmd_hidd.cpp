// `zolsim hidd`: the simulated IOKit HID registry, shared by every process of the simulated Mac.
// One thread polls every connection; each connection is a plain client (`zolsim hid`), a matching
// notification, or a device object bound to one device. Output to a slow reader queues here, as
// the system's queues would hold it, so that no reader holds up the others.
#include "command.h"

#include "hid_registry_wire/wire.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/notification_port.h"
#include "platform/iokit/service.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace zolsim {
namespace {

using nlohmann::json;
namespace iokit = platform::iokit;
namespace wire = hid_registry_wire;
namespace key = hid_registry_wire::key;

constexpr std::string_view kHelp =
    "usage: zolsim hidd\n"
    "\n"
    "Serves the simulated IOKit HID registry at $ZOL_SIM_ROOT/sim/hid.sock until killed. The\n"
    "socket appears once the registry accepts connections. Without it the machine has no HID\n"
    "devices. Registry entry IDs are 64-bit and start above 2^32. Seizing is exclusive: while a\n"
    "device is seized only the seizing process receives its values; otherwise every process that\n"
    "opened it does; a device that nobody opened gives its values to the system. A process that\n"
    "goes releases what it opened. `zolsim hid` adds, removes and lists devices and posts "
    "values.\n";

// Above 2^32, as the system's registry entry IDs are.
constexpr std::uint64_t kFirstRegistryEntryId = (std::uint64_t{1} << 32) + 0x1000;

struct Device {
  std::uint32_t page = 0;
  std::uint32_t usage = 0;
  bool seizable = true;
  bool openable = true;
};

enum class Role { Plain, Watch, Device };

struct Client {
  platform::UniqueFd fd;
  pid_t pid = 0;
  std::string in, out;
  Role role = Role::Plain;
  std::string watch_type;
  json matching;
  std::uint64_t device_id = 0;
  bool opened = false; // without seizing
  bool seized = false;
  bool gone = false;
};

class Registry {
public:
  explicit Registry(platform::UniqueFd listener) : listener_(std::move(listener)) {}
  [[noreturn]] void serve();

private:
  void accept_clients();
  void read_from(Client& c);
  void handle(Client& c, const json& request);
  void send(Client& c, const json& message);
  void flush(Client& c);
  json reply_add(const json& r);
  json reply_remove(const json& r);
  json reply_value(const json& r);
  json reply_list();
  json reply_watch(Client& c, const json& r);
  json reply_device(Client& c, const json& r);
  json reply_open(Client& c, const json& r);
  void notify(std::string_view type, std::uint64_t id, const Device& d);
  Client* seizer_of(std::uint64_t id);
  std::vector<Client*> openers_of(std::uint64_t id);
  std::string holders(std::uint64_t id);

  platform::UniqueFd listener_;
  std::map<int, Client> clients_;
  std::map<std::uint64_t, Device> devices_;
  std::uint64_t next_id_ = kFirstRegistryEntryId;
};

iokit::Service service_of(std::uint64_t id, const Device& d) {
  return iokit::Service(id, d.page, d.usage);
}

bool matches(const json& matching, const Device& d) {
  if (!matching.is_object())
    return false;
  for (const auto& [name, value] : matching.items()) {
    if (name == iokit::kIOProviderClassKey) {
      if (value != iokit::kIOHIDDeviceKey)
        return false;
    } else if (name == iokit::kIOHIDDeviceUsagePageKey) {
      if (!value.is_number_integer() || value.get<std::int64_t>() != d.page)
        return false;
    } else if (name == iokit::kIOHIDDeviceUsageKey) {
      if (!value.is_number_integer() || value.get<std::int64_t>() != d.usage)
        return false;
    } else {
      return false;
    }
  }
  return true;
}

template <class T> bool read_number(const json& r, std::string_view key, T& out) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number_integer())
    return false;
  if constexpr (std::is_signed_v<T>) {
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
      return false;
    std::int64_t v = it->get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return false;
    out = static_cast<T>(v);
  } else {
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
      return false;
    out = static_cast<T>(it->get<std::uint64_t>());
  }
  return true;
}

/// The boolean or string member `key` of `r`, `fallback` when it is absent; none when it holds
/// another type (a request from any process of the simulated Mac must not end the registry).
template <class T> std::optional<T> member_or(const json& r, std::string_view key, T fallback) {
  auto it = r.find(key);
  if (it == r.end())
    return fallback;
  if (std::is_same_v<T, bool> ? !it->is_boolean() : !it->is_string())
    return std::nullopt;
  return it->get<T>();
}

void Registry::send(Client& c, const json& message) {
  c.out += wire::line_of(message);
  flush(c);
}

void Registry::flush(Client& c) {
  while (!c.out.empty() && !c.gone) {
    ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    if (n <= 0) {
      c.gone = true;
      return;
    }
    c.out.erase(0, static_cast<std::size_t>(n));
  }
}

Client* Registry::seizer_of(std::uint64_t id) {
  for (auto& [fd, c] : clients_)
    if (!c.gone && c.role == Role::Device && c.device_id == id && c.seized)
      return &c;
  return nullptr;
}

std::vector<Client*> Registry::openers_of(std::uint64_t id) {
  std::vector<Client*> out;
  for (auto& [fd, c] : clients_)
    if (!c.gone && c.role == Role::Device && c.device_id == id && c.opened)
      out.push_back(&c);
  return out;
}

// "seized PID", "opened PID[,PID...]" (each process once) or "system".
std::string Registry::holders(std::uint64_t id) {
  if (Client* s = seizer_of(id))
    return "seized " + std::to_string(s->pid);
  std::vector<Client*> openers = openers_of(id);
  if (openers.empty())
    return "system";
  std::vector<pid_t> pids;
  for (Client* c : openers)
    if (std::find(pids.begin(), pids.end(), c->pid) == pids.end())
      pids.push_back(c->pid);
  std::string text = "opened ";
  for (std::size_t i = 0; i < pids.size(); ++i)
    text += (i ? "," : "") + std::to_string(pids[i]);
  return text;
}

void Registry::notify(std::string_view type, std::uint64_t id, const Device& d) {
  for (auto& [fd, c] : clients_)
    if (!c.gone && c.role == Role::Watch && c.watch_type == type && matches(c.matching, d))
      send(c, wire::services_event(service_of(id, d)));
}

json Registry::reply_add(const json& r) {
  Device d;
  if (!read_number(r, key::kPage, d.page) || !read_number(r, key::kUsage, d.usage))
    return wire::failure("bad page or usage");
  std::optional<bool> seizable = member_or(r, key::kSeize, true);
  std::optional<bool> openable = member_or(r, key::kOpen, true);
  if (!seizable || !openable)
    return wire::failure("bad seize or open");
  d.seizable = *seizable;
  d.openable = *openable;
  std::uint64_t id = next_id_++;
  devices_[id] = d;
  notify(iokit::kIOMatchedNotification, id, d);
  return {{key::kOk, true}, {key::kId, id}};
}

json Registry::reply_remove(const json& r) {
  std::uint64_t id = 0;
  if (!read_number(r, key::kId, id) || !devices_.contains(id))
    return wire::failure("no such device");
  Device d = devices_[id];
  devices_.erase(id);
  for (auto& [fd, c] : clients_)
    if (c.role == Role::Device && c.device_id == id)
      c.opened = c.seized = false;
  notify(iokit::kIOTerminatedNotification, id, d);
  return {{key::kOk, true}};
}

json Registry::reply_value(const json& r) {
  std::uint64_t id = 0, repeat = 1;
  std::uint32_t page = 0, usage = 0;
  std::int64_t value = 0;
  if (!read_number(r, key::kId, id) || !devices_.contains(id))
    return wire::failure("no such device");
  if (!read_number(r, key::kPage, page) || !read_number(r, key::kUsage, usage) ||
      !read_number(r, key::kValue, value) ||
      (r.contains(key::kRepeat) && !read_number(r, key::kRepeat, repeat)))
    return wire::failure("bad value");
  std::optional<bool> sequence = member_or(r, key::kSequence, false);
  if (!sequence)
    return wire::failure("bad value");
  std::vector<Client*> receivers;
  if (Client* s = seizer_of(id))
    receivers.push_back(s);
  else
    receivers = openers_of(id);
  // A sequence counts the usage up by one from value to value.
  std::string line;
  for (Client* c : receivers) {
    for (std::uint64_t i = 0; i < repeat; ++i) {
      if (i == 0 || *sequence) {
        std::uint32_t u = *sequence ? static_cast<std::uint32_t>(usage + i) : usage;
        line = wire::value_line(iokit::HidValue(iokit::HidElement(page, u), value));
      }
      c->out += line;
    }
    flush(*c);
  }
  return {{key::kOk, true}, {key::kTo, holders(id)}};
}

json Registry::reply_list() {
  json devices = json::array();
  for (const auto& [id, d] : devices_) {
    json entry = wire::service_json(service_of(id, d));
    std::string state = holders(id);
    entry[key::kState] = state == "system" ? "free" : state;
    devices.push_back(std::move(entry));
  }
  return {{key::kOk, true}, {key::kDevices, std::move(devices)}};
}

json Registry::reply_watch(Client& c, const json& r) {
  std::optional<std::string> type = member_or<std::string>(r, key::kType, "");
  if (!type)
    return wire::failure("bad notification type");
  c.role = Role::Watch;
  c.watch_type = std::move(*type);
  c.matching = r.value(key::kMatching, json::object());
  json services = json::array();
  if (c.watch_type == iokit::kIOMatchedNotification)
    for (const auto& [id, d] : devices_)
      if (matches(c.matching, d))
        services.push_back(wire::service_json(service_of(id, d)));
  return {{key::kOk, true}, {key::kServices, std::move(services)}};
}

json Registry::reply_device(Client& c, const json& r) {
  std::uint64_t id = 0;
  if (!read_number(r, key::kId, id) || !devices_.contains(id))
    return wire::failure("no such device");
  c.role = Role::Device;
  c.device_id = id;
  return {{key::kOk, true}, {key::kPage, devices_[id].page}, {key::kUsage, devices_[id].usage}};
}

json Registry::reply_open(Client& c, const json& r) {
  auto it = devices_.find(c.device_id);
  if (it == devices_.end())
    return wire::open_failure(iokit::kIOReturnNoDevice);
  const Device& d = it->second;
  if (!d.openable)
    return wire::open_failure(iokit::kIOReturnNotPermitted);
  Client* seizer = seizer_of(c.device_id);
  if (seizer != nullptr && seizer != &c)
    return wire::open_failure(iokit::kIOReturnExclusiveAccess);
  std::optional<bool> seize = member_or(r, key::kSeize, false);
  if (!seize)
    return wire::open_failure(iokit::kIOReturnError);
  if (*seize) {
    if (!d.seizable)
      return wire::open_failure(iokit::kIOReturnExclusiveAccess);
    c.seized = true;
    c.opened = false;
  } else if (!c.seized) {
    c.opened = true;
  }
  return {{key::kOk, true}};
}

void Registry::handle(Client& c, const json& r) {
  std::string op = r.is_object() ? member_or<std::string>(r, key::kOp, "").value_or("") : "";
  if (op == wire::op::kAdd) {
    send(c, reply_add(r));
  } else if (op == wire::op::kRemove) {
    send(c, reply_remove(r));
  } else if (op == wire::op::kValue) {
    send(c, reply_value(r));
  } else if (op == wire::op::kList) {
    send(c, reply_list());
  } else if (op == wire::op::kWatch && c.role == Role::Plain) {
    send(c, reply_watch(c, r));
  } else if (op == wire::op::kDevice && c.role == Role::Plain) {
    send(c, reply_device(c, r));
  } else if (op == wire::op::kOpen && c.role == Role::Device) {
    send(c, reply_open(c, r));
  } else if (op == wire::op::kClose && c.role == Role::Device) {
    c.opened = c.seized = false; // no reply: see the device object's close
  } else {
    send(c, wire::failure("unknown request"));
  }
}

void Registry::read_from(Client& c) {
  char buf[65536];
  ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  if (n <= 0) {
    c.gone = true;
    return;
  }
  c.in.append(buf, static_cast<std::size_t>(n));
  std::size_t start = 0;
  for (std::size_t end; !c.gone && (end = c.in.find(wire::kLineEnd, start)) != std::string::npos;
       start = end + 1)
    handle(c, wire::parse_line(std::string_view(c.in).substr(start, end - start)));
  c.in.erase(0, start);
}

void Registry::accept_clients() {
  for (;;) {
    platform::UniqueFd fd(
        ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd)
      return;
    ucred cred{};
    socklen_t len = sizeof cred;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len);
    int key = fd.get();
    Client& c = clients_[key];
    c.fd = std::move(fd);
    c.pid = cred.pid;
  }
}

void Registry::serve() {
  std::vector<pollfd> fds;
  for (;;) {
    // A client that went releases what it opened: it is simply no longer a holder.
    std::erase_if(clients_, [](const auto& entry) { return entry.second.gone; });
    fds.assign(1, pollfd{listener_.get(), POLLIN, 0});
    for (const auto& [fd, c] : clients_)
      fds.push_back(pollfd{fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      std::fprintf(stderr, "zolsim hidd: poll: %s\n", std::strerror(errno));
      std::exit(1);
    }
    if (fds[0].revents & POLLIN)
      accept_clients();
    for (std::size_t i = 1; i < fds.size(); ++i) {
      auto it = clients_.find(fds[i].fd);
      if (it == clients_.end() || fds[i].revents == 0)
        continue;
      if (fds[i].revents & POLLOUT)
        flush(it->second);
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
        read_from(it->second);
    }
  }
}

int run(std::span<char* const> args) {
  if (!args.empty())
    return usage_error("hidd", "takes no arguments");
  std::string path = wire::socket_path();
  if (path.empty()) {
    std::fprintf(stderr, "zolsim hidd: ZOL_SIM_ROOT is not set\n");
    return 1;
  }
  // Bound under a private name and renamed into place once it listens, so that whoever sees the
  // socket can connect to it.
  std::string temp = path + "." + std::to_string(::getpid());
  std::optional<platform::UnixAddress> address = platform::unix_address(temp);
  if (!address) {
    std::fprintf(stderr, "zolsim hidd: %s is too long for a socket address\n", temp.c_str());
    return 1;
  }
  ::unlink(temp.c_str());
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), address->get(), address->length) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0 || ::chmod(temp.c_str(), 0777) != 0 ||
      ::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zolsim hidd: cannot serve %s: %s\n", path.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  Registry(std::move(fd)).serve();
}

const CommandRegistration registration{
    {"hidd", "serve the simulated IOKit HID registry", kHelp, run}};

} // namespace
} // namespace zolsim
