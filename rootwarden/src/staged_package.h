// A private copy of a requested package. The path in a request is the user's: whatever it names
// could be swapped between the signature check, the signer check and the installation. So the
// package is opened once, must be a regular file, and is copied into a fresh folder that only root
// can reach; every check and the installation then work on that copy, and the copy goes when the
// request ends.
#pragma once

#include "platform/system/unique_fd.h"

#include <optional>
#include <string>

namespace rootwarden {

class StagedPackage {
public:
  /// Copies the regular file at `user_path`; none when it cannot be opened, is not a regular file
  /// or cannot be copied.
  static std::optional<StagedPackage> stage(const std::string& user_path);

  StagedPackage(StagedPackage&& other) noexcept;
  StagedPackage& operator=(StagedPackage&& other) noexcept;
  StagedPackage(const StagedPackage&) = delete;
  StagedPackage& operator=(const StagedPackage&) = delete;
  /// Removes the copy and its folder.
  ~StagedPackage();

  /// Where the copy lies.
  const std::string& path() const { return path_; }
  /// The copy, open for reading.
  int fd() const { return fd_.get(); }

private:
  void remove();
  StagedPackage(std::string folder, std::string path, platform::UniqueFd fd);

  std::string folder_;
  std::string path_;
  platform::UniqueFd fd_;
};

} // namespace rootwarden
