// The connection of the datagram protocols: the client's own datagram socket, bound in the
// root-only folder, that sends to the service's socket, and the heartbeat thread that keeps the
// connection alive and does all the receiving.
//
// The heartbeat thread belongs to its connection: destroying the connection wakes it (from its
// pause and from its wait for the service's answer), joins it, and only then removes the client
// socket file, and only while that file is still the one this connection bound. So no thread of an
// earlier connection outlives it or touches the socket of a later one.
#pragma once

#include "karabiner_virtual_hid_client/failure.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"
#include "socket.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace karabiner_virtual_hid_client::detail {

class DatagramClient {
  // Only the class's own members can name this type.
  struct MadeByConnect {
    explicit MadeByConnect() = default;
  };

public:
  /// Finds the service socket, binds the client socket (replacing whatever was left at its path)
  /// and starts the heartbeat thread.
  static tl::expected<std::unique_ptr<DatagramClient>, Failure> connect();
  ~DatagramClient();
  DatagramClient(const DatagramClient&) = delete;
  DatagramClient& operator=(const DatagramClient&) = delete;

  /// Sends `bytes` as one datagram to the service socket, which must still be a socket of the
  /// system's owner. A short or timed-out send ends the connection: every later send fails.
  tl::expected<void, Failure> send(std::span<const std::uint8_t> bytes);

  /// Public for `std::make_unique`, yet only `connect` can name the argument.
  explicit DatagramClient(MadeByConnect) {}

private:
  void run_heartbeat();
  bool wait_for_answer();
  bool pause();

  std::string server_path_;
  platform::UnixAddress server_address_;
  std::string client_path_;
  FileIdentity client_file_;
  platform::UniqueFd socket_;
  std::atomic<bool> ended_{false};

  std::mutex stop_mutex_;
  std::condition_variable stop_changed_;
  std::atomic<bool> stopping_{false};
  std::thread heartbeat_;
};

} // namespace karabiner_virtual_hid_client::detail
