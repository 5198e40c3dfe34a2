// The file system under an upload: every item is made relative to an open descriptor of its
// parent folder and never through a symbolic link, its identity is recorded as it is made, and it
// is reopened, written, timed or removed later only while it still has that identity, so an item
// of the user's that took a created item's place is left alone. The same backend reads the files
// of a send (macos/send_fs.cpp).
#pragma once

#include "send_session.h"
#include "upload_backend.h"

#include <memory>

namespace filecourier {

class FsUpload final : public UploadBackend, public SendBackend {
public:
  tl::expected<void, IoError> look_up(const std::string& path) override;
  tl::expected<CreatedGroup, CreationFailure>
  create(const std::string& destination_path, std::span<const TransferEntry> entries) override;
  tl::expected<OpenFile, Failure> open(PendingFile file) override;
  tl::expected<void, Failure> write_at(OpenFile& file, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes) override;
  tl::expected<void, Failure> set_modified(const OpenFile& file, FileTime time) override;
  void give_folders_their_times(const std::vector<CreatedItem>& created,
                                std::span<const FolderTime> times) override;
  std::vector<std::string> discard_created(std::vector<CreatedItem> created) override;

  tl::expected<ReadBytes, Failure> read_at(std::span<const std::uint8_t> handle,
                                           std::uint64_t offset, std::uint64_t length) override;
  tl::expected<std::optional<double>, Failure>
  modified(std::span<const std::uint8_t> handle) override;
};

} // namespace filecourier
