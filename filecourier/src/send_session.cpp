#include "send_session.h"

#include <cmath>
#include <string>

namespace filecourier {

namespace {

using std::to_string;

Failure not_offered(std::uint64_t length, std::uint64_t offset, std::uint32_t file_index) {
  return Failure(Kind::Protocol, "the other side asked for " + to_string(length) + " bytes at " +
                                     to_string(offset) + " of file " + to_string(file_index) +
                                     ", which is not a range it was offered");
}

Failure not_continued(std::uint32_t file_index, std::uint64_t offset, std::uint64_t next) {
  return Failure(Kind::Protocol, "the other side asked for file " + to_string(file_index) +
                                     " from " + to_string(offset) + ", not from " +
                                     to_string(next) + " where its last request ended");
}

Failure source_changed(std::uint32_t file_index, std::string_view how) {
  return Failure(Kind::SourceChanged, "file " + to_string(file_index) + " " + std::string(how));
}

Failure could_not_read(Failure failure) {
  failure.message = "could not read the file: " + failure.message;
  return failure;
}

// NaN is never the time that was offered.
bool same_time(double offered, double now) { return !std::isnan(now) && offered == now; }

} // namespace

SendSessions::SendSessions(std::unique_ptr<SendBackend> backend) : backend_(std::move(backend)) {}

void SendSessions::begin(std::uint32_t transfer_id, std::span<const TransferEntry> entries,
                         std::vector<Handle> handles, std::unique_ptr<SendEvents> events) {
  if (sessions_.contains(transfer_id)) {
    events->error(transfer_id,
                  Failure(Kind::Busy, "a transfer with this id is already in progress"));
    return;
  }
  Session session;
  session.handles = std::move(handles);
  for (const TransferEntry& entry : entries) {
    session.sizes.push_back(entry.is_folder ? 0 : entry.size);
    session.offered_modified.push_back(entry.modified);
  }
  session.events = std::move(events);
  sessions_.emplace(transfer_id, std::move(session));
}

void SendSessions::request(std::uint32_t transfer_id, std::uint32_t request_id,
                           std::uint32_t file_index, std::uint64_t offset, std::uint64_t length) {
  auto found = sessions_.find(transfer_id);
  if (found == sessions_.end())
    return;
  Session& session = found->second;
  // A file index without a handle (fewer handles than entries) was never offered either.
  std::uint64_t size = file_index < session.sizes.size() && file_index < session.handles.size()
                           ? session.sizes[file_index]
                           : 0;
  if (length < 1 || length > kMaxSendLength || size == 0 || offset > size || length > size - offset)
    return fail(transfer_id, not_offered(length, offset, file_index));
  std::uint64_t& next = session.next_offset[file_index];
  if (offset != next)
    return fail(transfer_id, not_continued(file_index, offset, next));
  if (session.waiting.size() >= kMaxWaiting)
    return fail(transfer_id,
                Failure(Kind::Protocol, "the other side has more than " + to_string(kMaxWaiting) +
                                            " requests open at once"));
  next = offset + length;
  session.waiting.push_back(Waiting{offset, length, request_id, file_index});
  answer_next(transfer_id);
}

void SendSessions::room(std::uint32_t transfer_id) {
  auto found = sessions_.find(transfer_id);
  if (found == sessions_.end())
    return;
  found->second.room = true;
  answer_next(transfer_id);
}

void SendSessions::abort(std::uint32_t transfer_id) { sessions_.erase(transfer_id); }

void SendSessions::answer_next(std::uint32_t transfer_id) {
  auto found = sessions_.find(transfer_id);
  if (found == sessions_.end() || !found->second.room || found->second.waiting.empty())
    return;
  Session& session = found->second;
  Waiting range = session.waiting.front();
  session.waiting.pop_front();
  session.room = false;

  std::vector<std::uint8_t> bytes;
  tl::expected<bool, Failure> last = read_range(session, range, bytes);
  if (!last)
    return fail(transfer_id, std::move(last.error()));

  // The pieces but the last go out before the bytes are hashed, so that the host can report room
  // while the hash runs; the last piece waits for the hash, as it may carry the digest.
  std::span<const std::uint8_t> rest(bytes);
  std::uint64_t offset = range.offset;
  auto send = [&](std::span<const std::uint8_t> piece, const std::optional<Digest>& digest) {
    session.events->data(transfer_id, range.request_id, range.file_index, offset, piece, digest);
    offset += piece.size();
  };
  while (rest.size() > kSendPieceSize) {
    send(rest.first(kSendPieceSize), std::nullopt);
    rest = rest.subspan(kSendPieceSize);
  }
  Sha256& running = session.digests[range.file_index]; // made empty at the file's first range
  running.update(bytes);
  std::optional<Digest> digest;
  if (*last) {
    digest = running.finish();
    session.digests.erase(range.file_index);
  }
  send(rest, digest);
}

tl::expected<bool, Failure> SendSessions::read_range(Session& session, const Waiting& range,
                                                     std::vector<std::uint8_t>& bytes) {
  const std::uint32_t index = range.file_index;
  tl::expected<std::vector<std::uint8_t>, Failure> read =
      read_pinned(session, index, range.offset, range.length);
  if (!read)
    return tl::unexpected(std::move(read.error()));
  bytes = std::move(*read);
  if (bytes.size() < range.length)
    return tl::unexpected(source_changed(index, "is shorter than when it was offered"));

  const std::uint64_t size = session.sizes[index];
  if (range.offset + range.length != size)
    return false;
  tl::expected<std::vector<std::uint8_t>, Failure> probe = read_pinned(session, index, size, 1);
  if (!probe)
    return tl::unexpected(std::move(probe.error()));
  if (!probe->empty())
    return tl::unexpected(source_changed(index, "is longer than when it was offered"));
  if (std::optional<double> offered = session.offered_modified[index]) {
    tl::expected<std::optional<double>, Failure> now = backend_->modified(session.handles[index]);
    if (!now)
      return tl::unexpected(could_not_read(std::move(now.error())));
    if (*now && !same_time(*offered, **now))
      return tl::unexpected(source_changed(index, "was changed after it was offered"));
  }
  return true;
}

tl::expected<std::vector<std::uint8_t>, Failure> SendSessions::read_pinned(Session& session,
                                                                           std::uint32_t file_index,
                                                                           std::uint64_t offset,
                                                                           std::uint64_t length) {
  tl::expected<ReadBytes, Failure> read =
      backend_->read_at(session.handles[file_index], offset, length);
  if (!read)
    return tl::unexpected(could_not_read(std::move(read.error())));
  auto [pin, first] = session.pinned.try_emplace(file_index, read->identity);
  if (!first && pin->second != read->identity)
    return tl::unexpected(source_changed(file_index, "was changed after it was offered"));
  return std::move(read->bytes);
}

void SendSessions::fail(std::uint32_t transfer_id, Failure failure) {
  auto found = sessions_.find(transfer_id);
  if (found == sessions_.end())
    return;
  std::unique_ptr<SendEvents> events = std::move(found->second.events);
  sessions_.erase(found);
  events->error(transfer_id, std::move(failure));
}

} // namespace filecourier
