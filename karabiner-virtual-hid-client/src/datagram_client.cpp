#include "datagram_client.h"

#include "datagram_protocol.h"
#include "karabiner_virtual_hid_client/service_paths.h"

#include <array>
#include <cerrno>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace karabiner_virtual_hid_client::detail {

namespace {
// 0x00, then 5000 as an unsigned 32-bit little-endian integer.
constexpr std::array<std::uint8_t, 5> kHeartbeat{0x00, 0x88, 0x13, 0x00, 0x00};
constexpr auto kHeartbeatPause = std::chrono::seconds(1);
} // namespace

tl::expected<std::unique_ptr<DatagramClient>, Failure> DatagramClient::connect() {
  auto server = find_service_socket(datagram_server_folder());
  if (!server)
    return tl::unexpected(server.error());
  auto server_address = unix_address(*server, "sendto");
  if (!server_address)
    return tl::unexpected(server_address.error());

  auto client = std::make_unique<DatagramClient>(MadeByConnect{});
  client->server_path_ = std::move(*server);
  client->server_address_ = *server_address;
  client->client_path_ = datagram_client_socket();
  auto client_address = unix_address(client->client_path_, "bind");
  if (!client_address)
    return tl::unexpected(client_address.error());

  if (::unlink(client->client_path_.c_str()) != 0 && errno != ENOENT)
    return tl::unexpected(errno_failure("unlink " + client->client_path_, errno));
  auto socket = unix_socket(SOCK_DGRAM);
  if (!socket)
    return tl::unexpected(socket.error());
  client->socket_ = std::move(*socket);
  if (::bind(client->socket_.get(), client_address->get(), client_address->length) != 0)
    return tl::unexpected(errno_failure("bind " + client->client_path_, errno));
  if (auto id = identify_file(client->client_path_))
    client->client_file_ = *id;

  try {
    client->heartbeat_ = std::thread([c = client.get()] { c->run_heartbeat(); });
  } catch (const std::system_error& e) {
    ::unlink(client->client_path_.c_str());
    return tl::unexpected(Failure{std::string("heartbeat thread: ") + e.what(), e.code().value()});
  }
  return client;
}

DatagramClient::~DatagramClient() {
  if (heartbeat_.joinable()) {
    {
      std::lock_guard lock(stop_mutex_);
      stopping_ = true;
    }
    stop_changed_.notify_all();
    // Wakes the heartbeat's receive; sends on the socket are not affected.
    ::shutdown(socket_.get(), SHUT_RD);
    heartbeat_.join();
  }
  if (socket_)
    remove_if_same_file(client_path_, client_file_);
}

tl::expected<void, Failure> DatagramClient::send(std::span<const std::uint8_t> bytes) {
  if (ended_)
    return tl::unexpected(Failure{"the connection to the driver service has ended", EPIPE});
  if (auto owned = check_socket_file_is_system(server_path_); !owned)
    return owned;
  auto sent = send_datagram(socket_.get(), server_address_, bytes);
  if (!sent && (sent.error().error == 0 || sent.error().error == EAGAIN ||
                sent.error().error == EWOULDBLOCK))
    ended_ = true;
  return sent;
}

void DatagramClient::run_heartbeat() {
  while (!stopping_) {
    if (!send(kHeartbeat) || !wait_for_answer() || !pause())
      return;
  }
}

// Every datagram that reaches the client socket is read here; all but the answer are dropped.
bool DatagramClient::wait_for_answer() {
  while (true) {
    std::array<std::uint8_t, 1024> buffer{};
    ssize_t n = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
    if (stopping_)
      return false;
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (is_heartbeat_answer(std::span(buffer.data(), static_cast<size_t>(n))))
      return true;
  }
}

// False when the connection is being destroyed.
bool DatagramClient::pause() {
  std::unique_lock lock(stop_mutex_);
  return !stop_changed_.wait_for(lock, kHeartbeatPause, [this] { return stopping_.load(); });
}

} // namespace karabiner_virtual_hid_client::detail
