// Uploads from the peer, as the main worker runs them: the set-up of a group (validated whole, then
// made as empty folders and files), the data phase (the worker asks for byte ranges, at most four
// at a time, and takes each chunk only where it asked for it, keeping each file's SHA-256 as it
// goes), the completion, and the removal of everything an upload made when it fails or is
// aborted. Only the worker thread touches this state. The file system is reached through the
// `UploadBackend` alone and JavaScript through the `UploadEvents` alone.
#pragma once

#include "entry.h"
#include "failure.h"
#include "sha256.h"
#include "upload_backend.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tl/expected.hpp>
#include <vector>

namespace filecourier {

inline constexpr std::uint64_t kChunkSize = 262144;
inline constexpr std::size_t kMaxOutstanding = 4;

/// One chunk of data from `writeFileChunk`.
struct Chunk {
  std::uint32_t upload_id = 0;
  std::uint32_t request_number = 0;
  std::uint32_t file_index = 0;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> digest;
};

class UploadSessions {
public:
  explicit UploadSessions(std::unique_ptr<UploadBackend> backend);
  UploadSessions(UploadSessions&&) noexcept = default;
  /// Running uploads end and what they made is removed; finished uploads keep their items.
  ~UploadSessions();

  /// The whole group validation, against the destination too; nothing is made.
  tl::expected<void, Failure> prepare_group(std::span<const std::uint8_t> destination,
                                            std::span<const TransferEntry> entries);

  /// Sets up upload `upload_id` and reports through `events`: rejected, or accepted and then
  /// asked for data (or complete at once when no file carries any).
  void start(std::uint32_t upload_id, std::span<const std::uint8_t> destination,
             std::vector<TransferEntry> entries, std::unique_ptr<UploadEvents> events);

  /// Takes one chunk. A failure other than "no such transfer" has ended the upload and removed
  /// what it made.
  tl::expected<void, Failure> write_chunk(const Chunk& chunk);

  /// A finished upload's items stay and its id is free again; anything else is left alone.
  void keep(std::uint32_t upload_id);
  /// Ends a running upload, or takes back a finished one: what it made is removed, and nothing
  /// is reported.
  void abort(std::uint32_t upload_id);

private:
  struct Outstanding {
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t received;
    std::uint32_t request_number;
    std::uint32_t file_index;
  };
  struct FileSlot {
    std::optional<double> offered_modified;
    std::optional<PendingFile> pending;
    std::optional<OpenFile> open;
    std::uint64_t size = 0;
    std::uint64_t written = 0;
    Sha256 digest;
  };
  struct Session {
    bool cursor_active = true;
    std::uint32_t cursor_file = 0;
    std::uint64_t cursor_offset = 0;
    std::vector<CreatedItem> created;
    std::vector<FolderTime> folder_times;
    std::deque<Outstanding> outstanding;
    std::unique_ptr<UploadEvents> events;
    std::map<std::uint32_t, FileSlot> slots;
    std::uint32_t request_counter = 0;
  };

  /// `prepare_group`'s checks; the destination's path when they pass.
  tl::expected<std::string, Failure> checked_destination(std::span<const std::uint8_t> destination,
                                                         std::span<const TransferEntry> entries);
  tl::expected<void, Failure> finish_empty_files(std::map<std::uint32_t, PendingFile>& files,
                                                 std::span<const TransferEntry> entries);
  void fill(Session& session, std::uint32_t upload_id);
  tl::expected<void, Failure> take_chunk(Session& session, const Chunk& chunk);
  tl::expected<void, Failure> open_slot(FileSlot& slot, std::uint32_t file_index);
  tl::expected<void, Failure> complete_file(Session& session, std::uint32_t file_index,
                                            const Chunk& chunk);
  void complete(std::uint32_t upload_id, std::vector<CreatedItem> created,
                std::span<const FolderTime> folder_times, UploadEvents& events);
  /// Takes the active upload `running` out and ends it, removing what it created: the texts of
  /// the items that could not be removed.
  std::vector<std::string> discard(std::map<std::uint32_t, Session>::iterator running);

  std::unique_ptr<UploadBackend> backend_;
  std::map<std::uint32_t, Session> active_;
  std::map<std::uint32_t, std::vector<CreatedItem>> finished_;
};

} // namespace filecourier
