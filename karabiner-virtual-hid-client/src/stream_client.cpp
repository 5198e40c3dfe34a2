#include "stream_client.h"

#include "karabiner_virtual_hid_client/service_paths.h"
#include "socket.h"

#include <array>
#include <cerrno>
#include <sys/socket.h>
#include <system_error>

namespace karabiner_virtual_hid_client::detail {

namespace {
constexpr std::array<std::uint8_t, 1> kHeartbeat{0x00};
constexpr auto kHeartbeatPause = std::chrono::seconds(1);
// Bytes 1 to 8 of a service request are all its answer needs; the rest of it is never kept.
constexpr std::size_t kKeptOfMessage = 9;
} // namespace

tl::expected<std::unique_ptr<StreamClient>, Failure>
StreamClient::connect(const StreamProtocol& protocol) {
  std::string path = stream_service_socket();
  auto address = unix_address(path, "connect");
  if (!address)
    return tl::unexpected(address.error());
  auto socket = unix_socket(SOCK_STREAM);
  if (!socket)
    return tl::unexpected(socket.error());
  auto client = std::make_unique<StreamClient>(MadeByConnect{}, protocol);
  client->connection_ = std::move(*socket);
  int rc;
  do
    rc = ::connect(client->connection_.get(), address->get(), address->length);
  while (rc != 0 && errno == EINTR);
  if (rc != 0)
    return tl::unexpected(errno_failure("connect " + path, errno));
  if (auto system = check_peer_is_system(client->connection_.get()); !system)
    return tl::unexpected(system.error());

  try {
    StreamClient* c = client.get();
    c->heartbeat_ = std::thread([c] { c->run_heartbeat(); });
    c->reader_ = protocol.answers_service_requests
                     ? std::thread([c] { c->run_answering_reader(); })
                     : std::thread([c] { c->run_discarding_reader(); });
  } catch (const std::system_error& e) {
    return tl::unexpected(Failure{std::string("stream thread: ") + e.what(), e.code().value()});
  }
  return client;
}

StreamClient::~StreamClient() {
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_changed_.notify_all();
  // Wakes the reader (end of stream) and any writer waiting on a full connection.
  if (connection_)
    shut_down(connection_.get());
  if (heartbeat_.joinable())
    heartbeat_.join();
  if (reader_.joinable())
    reader_.join();
}

std::vector<std::uint8_t> StreamClient::init_request_buffer(std::uint8_t code,
                                                            std::size_t body_length) {
  std::uint64_t number = next_request_++;
  std::vector<std::uint8_t> out;
  out.reserve(12 + body_length);
  out.push_back(0x04);
  for (int shift = 56; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(number >> shift));
  out.push_back(static_cast<std::uint8_t>(protocol_.version & 0xFF));
  out.push_back(static_cast<std::uint8_t>(protocol_.version >> 8));
  out.push_back(code);
  return out;
}

tl::expected<void, Failure> StreamClient::write_frame(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame = make_frame(payload);
  std::lock_guard lock(write_mutex_);
  if (ended_)
    return tl::unexpected(Failure{"the connection to the driver service has ended", EPIPE});
  auto sent = send_whole(connection_.get(), frame);
  if (!sent) {
    ended_ = true;
    shut_down(connection_.get());
  }
  return sent;
}

void StreamClient::run_heartbeat() {
  while (write_frame(kHeartbeat)) {
    std::unique_lock lock(stop_mutex_);
    if (stop_changed_.wait_for(lock, kHeartbeatPause, [this] { return stopping_; }))
      return;
  }
}

void StreamClient::run_discarding_reader() {
  std::array<std::uint8_t, 256> buffer;
  while (true) {
    ssize_t n = ::recv(connection_.get(), buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
  }
}

// Whatever length a frame announces, only its first bytes are kept; the rest is read and
// dropped in bounded chunks.
void StreamClient::run_answering_reader() {
  while (true) {
    std::array<std::uint8_t, 4> prefix;
    if (!platform::read_exact(connection_.get(), prefix))
      return;
    std::uint32_t length = (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
                           (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
    std::array<std::uint8_t, kKeptOfMessage> kept;
    std::size_t keep = std::min<std::size_t>(length, kept.size());
    if (!platform::read_exact(connection_.get(), std::span(kept.data(), keep)) ||
        !discard_exact(connection_.get(), length - keep))
      return;
    // Only the length decides whether a message is a request: a long one keeps its first bytes.
    std::vector<std::uint8_t> answer;
    if (length >= kKeptOfMessage)
      answer = answer_to(kept);
    if (!answer.empty() && !write_frame(answer))
      return;
  }
}

} // namespace karabiner_virtual_hid_client::detail
