// Whole transfers over a descriptor: interrupted calls are retried and short ones continued.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

/// Writes all of `bytes` with write(2). False when a write fails (errno tells why) or writes
/// nothing.
bool write_all(int fd, std::string_view bytes);

/// The same through send(2) with MSG_NOSIGNAL, for sockets: a peer that has gone gives EPIPE,
/// never SIGPIPE.
bool send_all(int fd, std::string_view bytes);
bool send_all(int fd, std::span<const std::uint8_t> bytes);

/// Reads exactly `bytes.size()` bytes with recv(2). False at end of stream or on failure.
bool read_exact(int fd, std::span<std::uint8_t> bytes);

} // namespace platform
