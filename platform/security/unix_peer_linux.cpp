// The peer of a Unix socket through sock_diag (NETLINK_SOCK_DIAG): one exact request for the
// socket's own inode with UDIAG_SHOW_PEER, whose answer carries the peer's inode as UNIX_DIAG_PEER.
#include "platform/security/unix_peer.h"

#include "platform/system/unique_fd.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace platform::security {

namespace {

// The kernel answers at once; the bound only keeps a lost answer from stalling the caller.
constexpr timeval kAnswerTimeout{.tv_sec = 1, .tv_usec = 0};

struct PeerRequest {
  nlmsghdr header;
  unix_diag_req request;
};

tl::expected<void, int> send_peer_request(int diag, ino_t inode, std::uint32_t sequence) {
  PeerRequest message{};
  message.header = {.nlmsg_len = sizeof message,
                    .nlmsg_type = SOCK_DIAG_BY_FAMILY,
                    .nlmsg_flags = NLM_F_REQUEST,
                    .nlmsg_seq = sequence,
                    .nlmsg_pid = 0};
  message.request = {.sdiag_family = AF_UNIX,
                     .sdiag_protocol = 0,
                     .pad = 0,
                     .udiag_states = ~0u,
                     .udiag_ino = static_cast<std::uint32_t>(inode),
                     .udiag_show = UDIAG_SHOW_PEER,
                     // No cookie: the inode alone names the socket.
                     .udiag_cookie = {INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE}};
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do
    sent = ::sendto(diag, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof kernel);
  while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(sizeof message))
    return tl::unexpected(sent < 0 ? errno : EPROTO);
  return {};
}

/// The UNIX_DIAG_PEER attribute of `answer`, whose attributes fill the rest of its `length` bytes;
/// nullopt when it has none.
std::optional<ino_t> peer_attribute(const unix_diag_msg& answer, std::size_t length) {
  int left = static_cast<int>(length - NLMSG_ALIGN(sizeof answer));
  auto* attribute = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(&answer) +
                                                    NLMSG_ALIGN(sizeof answer));
  for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    if (attribute->rta_type != UNIX_DIAG_PEER || RTA_PAYLOAD(attribute) < sizeof(std::uint32_t))
      continue;
    std::uint32_t peer;
    std::memcpy(&peer, RTA_DATA(attribute), sizeof peer);
    return peer;
  }
  return std::nullopt;
}

tl::expected<ino_t, int> receive_peer_answer(int diag, ino_t inode, std::uint32_t sequence) {
  alignas(nlmsghdr) std::array<char, 8192> buffer;
  ssize_t received;
  do
    received = ::recv(diag, buffer.data(), buffer.size(), 0);
  while (received < 0 && errno == EINTR);
  if (received < 0)
    return tl::unexpected(errno);
  // One answer about the socket, or an error; a message that overruns what was received is refused.
  std::size_t offset = 0;
  std::size_t size = static_cast<std::size_t>(received);
  while (size - offset >= NLMSG_HDRLEN) {
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data() + offset);
    if (header->nlmsg_len < NLMSG_HDRLEN || header->nlmsg_len > size - offset)
      return tl::unexpected(EPROTO);
    offset += NLMSG_ALIGN(header->nlmsg_len);
    if (header->nlmsg_seq != sequence)
      continue;
    if (header->nlmsg_type == NLMSG_ERROR) {
      if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
        return tl::unexpected(EPROTO);
      int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
      return tl::unexpected(error > 0 ? error : EPROTO);
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
      continue;
    const auto& answer = *static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    if (answer.udiag_ino != inode)
      continue;
    std::optional<ino_t> peer = peer_attribute(answer, header->nlmsg_len - NLMSG_HDRLEN);
    if (!peer)
      return tl::unexpected(EPROTO);
    return *peer;
  }
  return tl::unexpected(EPROTO);
}

} // namespace

tl::expected<ino_t, int> unix_peer_inode(int connection) {
  struct stat own {};
  if (::fstat(connection, &own) != 0)
    return tl::unexpected(errno);
  if (!S_ISSOCK(own.st_mode))
    return tl::unexpected(ENOTSOCK);
  UniqueFd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!diag)
    return tl::unexpected(errno);
  const timeval timeout = kAnswerTimeout;
  if (::setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
    return tl::unexpected(errno);
  constexpr std::uint32_t kSequence = 1;
  if (auto sent = send_peer_request(diag.get(), own.st_ino, kSequence); !sent)
    return tl::unexpected(sent.error());
  return receive_peer_answer(diag.get(), own.st_ino, kSequence);
}

} // namespace platform::security
