// Sends to the peer, as the main worker runs them: the peer asks for byte ranges of the files of a
// group it was offered, each file from its start in adjacent ranges; each range is read, handed
// to JavaScript in pieces, and the file's SHA-256 goes with the last piece of its last range. One
// waiting range is answered each time the host reports room. A file is pinned at its first range
// by its identity, so a file replaced in the middle of a send is never sent as a mixture of two
// files. The file system is reached through the `SendBackend` alone and JavaScript through the
// `SendEvents` alone.
#pragma once

#include "entry.h"
#include "failure.h"
#include "macos/handle.h"
#include "platform/system/item_identity.h"
#include "sha256.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tl/expected.hpp>
#include <vector>

namespace filecourier {

inline constexpr std::uint64_t kMaxSendLength = 262144;
inline constexpr std::size_t kMaxWaiting = 4;
inline constexpr std::size_t kSendPieceSize = 32768;

/// Bytes read from a file, with the identity of the file they came from.
struct ReadBytes {
  std::vector<std::uint8_t> bytes;
  platform::ItemIdentity identity;
};

class SendBackend {
public:
  virtual ~SendBackend() = default;

  /// Up to `length` bytes at `offset` of the regular file the handle names, opened read-only,
  /// never through a link and never waiting on it; fewer only at the file's end.
  virtual tl::expected<ReadBytes, Failure> read_at(std::span<const std::uint8_t> handle,
                                                   std::uint64_t offset, std::uint64_t length) = 0;
  /// The item's modification time (the item itself, not a link's target) in milliseconds since
  /// 1970; none before 1970.
  virtual tl::expected<std::optional<double>, Failure>
  modified(std::span<const std::uint8_t> handle) = 0;
};

class SendEvents {
public:
  virtual ~SendEvents() = default;

  /// One piece of a request's bytes; `digest` only on the last piece of a file's last range.
  virtual void data(std::uint32_t transfer_id, std::uint32_t request_id, std::uint32_t file_index,
                    std::uint64_t offset, std::span<const std::uint8_t> piece,
                    const std::optional<Digest>& digest) = 0;
  virtual void error(std::uint32_t transfer_id, Failure failure) = 0;
};

class SendSessions {
public:
  explicit SendSessions(std::unique_ptr<SendBackend> backend);
  SendSessions(SendSessions&&) noexcept = default;

  /// Starts send `transfer_id` of the group; `handles` are expected one per entry. A send with
  /// that id already running refuses this one as busy through this call's own `events`.
  void begin(std::uint32_t transfer_id, std::span<const TransferEntry> entries,
             std::vector<Handle> handles, std::unique_ptr<SendEvents> events);
  /// One range the peer asks for; an unknown send is ignored.
  void request(std::uint32_t transfer_id, std::uint32_t request_id, std::uint32_t file_index,
               std::uint64_t offset, std::uint64_t length);
  /// The host has room for one more answer.
  void room(std::uint32_t transfer_id);
  /// Ends a send without any event.
  void abort(std::uint32_t transfer_id);

private:
  struct Waiting {
    std::uint64_t offset;
    std::uint64_t length;
    std::uint32_t request_id;
    std::uint32_t file_index;
  };
  struct Session {
    std::vector<Handle> handles;
    std::vector<std::uint64_t> sizes;
    std::vector<std::optional<double>> offered_modified;
    std::deque<Waiting> waiting;
    std::unique_ptr<SendEvents> events;
    std::map<std::uint32_t, std::uint64_t> next_offset;
    std::map<std::uint32_t, Sha256> digests;
    std::map<std::uint32_t, platform::ItemIdentity> pinned;
    bool room = true;
  };

  void answer_next(std::uint32_t transfer_id);
  /// Reads one waiting range into `bytes` and checks it: whether it is the file's last range.
  tl::expected<bool, Failure> read_range(Session& session, const Waiting& range,
                                         std::vector<std::uint8_t>& bytes);
  /// Reads at `offset` of a file, checking that it still is the file pinned at its first range.
  tl::expected<std::vector<std::uint8_t>, Failure> read_pinned(Session& session,
                                                               std::uint32_t file_index,
                                                               std::uint64_t offset,
                                                               std::uint64_t length);
  void fail(std::uint32_t transfer_id, Failure failure);

  std::unique_ptr<SendBackend> backend_;
  std::map<std::uint32_t, Session> sessions_;
};

} // namespace filecourier
