// The connection of the stream protocols, with its request counter, its heartbeat writer and its
// reader. Three threads write on it (the caller, the heartbeat and the v8 reader's answers); a
// lock keeps every frame whole. A write that is cut short or runs out of time ends the connection,
// since the frames after it could no longer be told apart.
//
// Both threads belong to the connection: destroying it shuts the connection down, wakes the
// heartbeat from its pause and joins both before the descriptor closes.
#pragma once

#include "karabiner_virtual_hid_client/failure.h"
#include "platform/system/unique_fd.h"
#include "stream_protocol.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace karabiner_virtual_hid_client::detail {

class StreamClient {
  // Only the class's own members can name this type.
  struct MadeByConnect {
    explicit MadeByConnect() = default;
  };

public:
  /// Connects to the service socket, checks that the service is the system's own, and starts
  /// the heartbeat writer and the reader.
  static tl::expected<std::unique_ptr<StreamClient>, Failure>
  connect(const StreamProtocol& protocol);
  ~StreamClient();
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;

  /// The first 12 bytes of a request payload with the next request number, and room for a body
  /// of `body_length` bytes. The number is taken whether or not the request is then written.
  std::vector<std::uint8_t> init_request_buffer(std::uint8_t code, std::size_t body_length);

  /// Frames `payload` and writes the whole frame.
  tl::expected<void, Failure> write_frame(std::span<const std::uint8_t> payload);

  /// Public for `std::make_unique`, yet only `connect` can name the argument.
  StreamClient(MadeByConnect, const StreamProtocol& protocol) : protocol_(protocol) {}

private:
  void run_heartbeat();
  void run_discarding_reader();
  void run_answering_reader();

  const StreamProtocol& protocol_;
  platform::UniqueFd connection_;
  std::uint64_t next_request_ = 1;

  std::mutex write_mutex_;
  bool ended_ = false; // under write_mutex_

  std::mutex stop_mutex_;
  std::condition_variable stop_changed_;
  bool stopping_ = false; // under stop_mutex_
  std::thread heartbeat_;
  std::thread reader_;
};

} // namespace karabiner_virtual_hid_client::detail
