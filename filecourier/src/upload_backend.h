// What an upload's session logic stands on: the records of the items an upload created, the
// `UploadBackend` through which alone it reaches the file system, and the `UploadEvents` through
// which alone it reaches JavaScript. The file system's backend is `FsUpload` (macos/upload_fs.h),
// the JavaScript events are `JsUploadEvents` (macos/upload_js.cpp); the unit tests script both.
#pragma once

#include "entry.h"
#include "failure.h"
#include "platform/system/item_identity.h"
#include "platform/system/unique_fd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace filecourier {

/// The identity recorded for a created item, shared by every record of that item, so that a new
/// value recorded through one of them (after a write) is seen by all.
class SharedIdentity {
public:
  explicit SharedIdentity(platform::ItemIdentity initial) : value_(initial) {}

  platform::ItemIdentity current() const;
  void record(platform::ItemIdentity value);

private:
  mutable std::mutex lock_;
  platform::ItemIdentity value_;
};
using SharedIdentityRef = std::shared_ptr<SharedIdentity>;

/// The destination folder, opened once and shared by every record of one upload.
struct Destination {
  platform::UniqueFd folder;
  std::string path;
};
using SharedDestination = std::shared_ptr<const Destination>;

/// A created file that has not been reopened yet.
struct PendingFile {
  std::string relative_path; ///< as created, "/"-separated
  std::string full_path;     ///< for messages only
  SharedDestination destination;
  SharedIdentityRef identity;
};

/// A created file reopened for writing; its descriptor closes with it.
struct OpenFile {
  SharedIdentityRef identity;
  platform::UniqueFd descriptor;
};

/// One item an upload created.
struct CreatedItem {
  std::string relative_path;
  std::string full_path;
  SharedDestination destination;
  SharedIdentityRef identity;
  bool is_folder = false;
};

/// A modification time: seconds and nanoseconds from 1970-01-01 UTC, the nanoseconds always
/// forward from the seconds.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  bool operator==(const FileTime&) const = default;
};

/// The time `ms` milliseconds from 1970 stands for, fractions of a millisecond dropped toward
/// zero; none for NaN and the infinities.
std::optional<FileTime> system_time(double ms);

/// A folder entry whose offered time converts: its index in the group (and in the created list).
struct FolderTime {
  std::size_t entry_index;
  FileTime time;
};

/// What the creation of a group made: every item in group order, and the files by entry index.
struct CreatedGroup {
  std::vector<CreatedItem> created;
  std::map<std::uint32_t, PendingFile> files;
};

/// A creation that failed, with what it had made until then, still to be removed.
struct CreationFailure {
  Failure failure;
  std::vector<CreatedItem> created;
};

class UploadBackend {
public:
  virtual ~UploadBackend() = default;

  /// Whether anything (a dangling link too) is at `path`, not following a link: nothing, or the
  /// error of the look (not found when nothing is there).
  virtual tl::expected<void, IoError> look_up(const std::string& path) = 0;
  /// Makes every entry (already rewritten) under the destination at `destination_path`, as empty
  /// folders and files, each relative to its open parent and never through a link.
  virtual tl::expected<CreatedGroup, CreationFailure>
  create(const std::string& destination_path, std::span<const TransferEntry> entries) = 0;
  /// Reopens a created file for writing, only while it still has the recorded identity.
  virtual tl::expected<OpenFile, Failure> open(PendingFile file) = 0;
  /// Writes all of `bytes` at `offset`, then records the descriptor's identity as the file's.
  virtual tl::expected<void, Failure> write_at(OpenFile& file, std::uint64_t offset,
                                               std::span<const std::uint8_t> bytes) = 0;
  /// Sets the modification time through the descriptor, leaving the access time alone.
  virtual tl::expected<void, Failure> set_modified(const OpenFile& file, FileTime time) = 0;
  /// Gives each folder its time, last first, when it still is the folder the upload made;
  /// whatever fails is passed over.
  virtual void give_folders_their_times(const std::vector<CreatedItem>& created,
                                        std::span<const FolderTime> times) = 0;
  /// Removes the items newest first, each only while it still has its recorded identity: one
  /// text for each item that could not be removed.
  virtual std::vector<std::string> discard_created(std::vector<CreatedItem> created) = 0;
};

class UploadEvents {
public:
  virtual ~UploadEvents() = default;

  virtual void accepted(std::uint32_t upload_id) = 0;
  virtual void rejected(std::uint32_t upload_id, Failure failure) = 0;
  virtual void request_file(std::uint32_t upload_id, std::uint32_t request_number,
                            std::uint32_t file_index, std::uint64_t offset,
                            std::uint64_t length) = 0;
  virtual void complete(std::uint32_t upload_id) = 0;
};

/// The failure with "; N item(s) it created could not be removed: ..." added when `texts` is not
/// empty; the kind stays.
Failure with_cleanup_failures(Failure failure, std::span<const std::string> texts);

} // namespace filecourier
