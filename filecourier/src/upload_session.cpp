#include "upload_session.h"

#include "macos/handle.h"
#include "path_parts.h"
#include "platform/system/fatal.h"
#include "upload_group.h"

#include <algorithm>

namespace filecourier {

namespace {

Failure protocol(std::string_view message) { return Failure(Kind::Protocol, message); }

} // namespace

UploadSessions::UploadSessions(std::unique_ptr<UploadBackend> backend)
    : backend_(std::move(backend)) {}

UploadSessions::~UploadSessions() {
  if (!backend_)
    return; // moved from
  while (!active_.empty())
    (void)discard(active_.begin());
}

tl::expected<void, Failure> UploadSessions::prepare_group(std::span<const std::uint8_t> destination,
                                                          std::span<const TransferEntry> entries) {
  return checked_destination(destination, entries).map([](const std::string&) {});
}

tl::expected<std::string, Failure>
UploadSessions::checked_destination(std::span<const std::uint8_t> destination,
                                    std::span<const TransferEntry> entries) {
  if (auto checked = check_entries(entries); !checked)
    return tl::unexpected(std::move(checked.error()));
  auto path = path_from_handle(destination);
  if (!path)
    return tl::unexpected(from_io(path.error()));
  if (auto lengths = check_full_lengths(*path, entries); !lengths)
    return tl::unexpected(std::move(lengths.error()));
  for (const TransferEntry& entry : entries) {
    if (entry.path.find('/') != std::string::npos)
      continue; // only the top level can meet what is already there
    tl::expected<void, IoError> found = backend_->look_up(join_path(*path, entry.path));
    if (found)
      return tl::unexpected(
          Failure(Kind::DestinationExists,
                  quoted(entry.path) + " already exists in the destination folder"));
    if (found.error().category() != IoCategory::NotFound)
      return tl::unexpected(from_io(found.error()));
  }
  return std::move(*path);
}

void UploadSessions::start(std::uint32_t upload_id, std::span<const std::uint8_t> destination,
                           std::vector<TransferEntry> entries,
                           std::unique_ptr<UploadEvents> events) {
  if (active_.contains(upload_id) || finished_.contains(upload_id))
    return events->rejected(upload_id,
                            Failure(Kind::Busy, "a transfer with this id is already in progress"));
  tl::expected<std::string, Failure> path = checked_destination(destination, entries);
  if (!path)
    return events->rejected(upload_id, std::move(path.error()));
  entries = rewrite_paths(std::move(entries));

  tl::expected<CreatedGroup, CreationFailure> made = backend_->create(*path, entries);
  if (!made) {
    std::vector<std::string> left = backend_->discard_created(std::move(made.error().created));
    return events->rejected(upload_id,
                            with_cleanup_failures(std::move(made.error().failure), left));
  }
  if (auto finished = finish_empty_files(made->files, entries); !finished) {
    made->files.clear();
    std::vector<std::string> left = backend_->discard_created(std::move(made->created));
    return events->rejected(upload_id, with_cleanup_failures(std::move(finished.error()), left));
  }
  events->accepted(upload_id);

  Session session;
  for (auto& [index, file] : made->files) {
    FileSlot& slot = session.slots[index];
    slot.offered_modified = entries[index].modified;
    slot.pending = std::move(file);
    slot.size = entries[index].size;
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].is_folder && entries[i].modified)
      if (std::optional<FileTime> time = system_time(*entries[i].modified))
        session.folder_times.push_back(FolderTime{i, *time});
  session.created = std::move(made->created);
  if (session.slots.empty())
    return complete(upload_id, std::move(session.created), session.folder_times, *events);
  session.cursor_file = session.slots.begin()->first;
  session.events = std::move(events);
  fill(session, upload_id);
  active_.emplace(upload_id, std::move(session));
}

// Files of size 0 are complete as soon as they exist: each gets its time, and none is asked for.
tl::expected<void, Failure>
UploadSessions::finish_empty_files(std::map<std::uint32_t, PendingFile>& files,
                                   std::span<const TransferEntry> entries) {
  for (auto it = files.begin(); it != files.end();) {
    const TransferEntry& entry = entries[it->first];
    if (entry.size != 0) {
      ++it;
      continue;
    }
    PendingFile file = std::move(it->second);
    it = files.erase(it);
    tl::expected<OpenFile, Failure> open = backend_->open(std::move(file));
    if (!open)
      return tl::unexpected(std::move(open.error()));
    if (entry.modified)
      if (std::optional<FileTime> time = system_time(*entry.modified))
        (void)backend_->set_modified(*open, *time);
  }
  return {};
}

void UploadSessions::fill(Session& session, std::uint32_t upload_id) {
  while (session.outstanding.size() < kMaxOutstanding && session.cursor_active) {
    auto slot = session.slots.find(session.cursor_file);
    if (slot == session.slots.end())
      platform::fatal("an upload's cursor stands on a file that takes no more bytes");
    std::uint64_t length = std::min(slot->second.size - session.cursor_offset, kChunkSize);
    std::uint32_t number = session.request_counter++;
    session.outstanding.push_back(
        Outstanding{session.cursor_offset, length, 0, number, session.cursor_file});
    session.events->request_file(upload_id, number, session.cursor_file, session.cursor_offset,
                                 length);
    session.cursor_offset += length;
    if (session.cursor_offset == slot->second.size) {
      auto next = session.slots.upper_bound(session.cursor_file);
      session.cursor_active = next != session.slots.end();
      if (session.cursor_active)
        session.cursor_file = next->first;
      session.cursor_offset = 0;
    }
  }
}

tl::expected<void, Failure> UploadSessions::write_chunk(const Chunk& chunk) {
  auto found = active_.find(chunk.upload_id);
  if (found == active_.end())
    return tl::unexpected(protocol("no such transfer"));
  Session& session = found->second;
  tl::expected<void, Failure> taken = take_chunk(session, chunk);
  if (!taken) {
    std::vector<std::string> left = discard(found);
    return tl::unexpected(with_cleanup_failures(std::move(taken.error()), left));
  }
  if (session.slots.empty()) {
    Session done = std::move(session);
    active_.erase(found);
    complete(chunk.upload_id, std::move(done.created), done.folder_times, *done.events);
    return {};
  }
  fill(session, chunk.upload_id);
  return {};
}

tl::expected<void, Failure> UploadSessions::take_chunk(Session& session, const Chunk& chunk) {
  if (session.outstanding.empty())
    return tl::unexpected(protocol("data arrived that was never asked for"));
  Outstanding& request = session.outstanding.front();
  if (request.request_number != chunk.request_number)
    return tl::unexpected(
        protocol("data arrived for a request that is not the next to be answered"));
  if (request.file_index != chunk.file_index || request.offset + request.received != chunk.offset)
    return tl::unexpected(protocol("data arrived for a different place than was asked for"));
  if (request.received + chunk.data.size() > request.length)
    return tl::unexpected(protocol("more data arrived than was asked for"));
  auto slot = session.slots.find(chunk.file_index);
  if (slot == session.slots.end())
    platform::fatal("an upload's request names a file that takes no more bytes");
  FileSlot& file = slot->second;
  if (!file.open)
    if (auto opened = open_slot(file, chunk.file_index); !opened)
      return opened;
  if (chunk.digest && file.written + chunk.data.size() != file.size)
    return tl::unexpected(protocol("a digest arrived before its file was complete"));
  if (auto written = backend_->write_at(*file.open, chunk.offset, chunk.data); !written)
    return written;
  file.digest.update(chunk.data);
  file.written += chunk.data.size();
  request.received += chunk.data.size();
  if (request.received == request.length)
    session.outstanding.pop_front();
  if (file.written == file.size)
    return complete_file(session, chunk.file_index, chunk);
  return {};
}

tl::expected<void, Failure> UploadSessions::open_slot(FileSlot& slot, std::uint32_t file_index) {
  if (!slot.pending)
    return tl::unexpected(
        Failure(Kind::Other, "file " + std::to_string(file_index) + " could not be opened again"));
  PendingFile pending = std::move(*slot.pending);
  slot.pending.reset();
  tl::expected<OpenFile, Failure> open = backend_->open(std::move(pending));
  if (!open)
    return tl::unexpected(std::move(open.error()));
  slot.open = std::move(*open);
  return {};
}

tl::expected<void, Failure>
UploadSessions::complete_file(Session& session, std::uint32_t file_index, const Chunk& chunk) {
  auto slot = session.slots.find(file_index);
  FileSlot& file = slot->second;
  if (!chunk.digest)
    return tl::unexpected(protocol("the last of a file arrived without its digest"));
  Digest digest = file.digest.finish();
  if (!std::equal(chunk.digest->begin(), chunk.digest->end(), digest.begin(), digest.end()))
    return tl::unexpected(Failure(Kind::SourceChanged, "file " + std::to_string(file_index) +
                                                           " did not arrive as it was sent"));
  if (file.offered_modified)
    if (std::optional<FileTime> time = system_time(*file.offered_modified))
      (void)backend_->set_modified(*file.open, *time);
  session.slots.erase(slot);
  return {};
}

void UploadSessions::complete(std::uint32_t upload_id, std::vector<CreatedItem> created,
                              std::span<const FolderTime> folder_times, UploadEvents& events) {
  backend_->give_folders_their_times(created, folder_times);
  finished_.emplace(upload_id, std::move(created));
  events.complete(upload_id);
}

std::vector<std::string>
UploadSessions::discard(std::map<std::uint32_t, Session>::iterator running) {
  Session session = std::move(running->second);
  active_.erase(running);
  session.slots.clear(); // every open file closes before its name is removed
  std::vector<std::string> left = backend_->discard_created(std::move(session.created));
  session.events.reset();
  return left;
}

void UploadSessions::keep(std::uint32_t upload_id) { finished_.erase(upload_id); }

void UploadSessions::abort(std::uint32_t upload_id) {
  if (auto running = active_.find(upload_id); running != active_.end()) {
    (void)discard(running);
  } else if (auto done = finished_.find(upload_id); done != finished_.end()) {
    std::vector<CreatedItem> created = std::move(done->second);
    finished_.erase(done);
    (void)backend_->discard_created(std::move(created));
  }
}

} // namespace filecourier
