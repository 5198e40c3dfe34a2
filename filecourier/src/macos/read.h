// The description of a folder (or of any item a handle names): what the Finder calls it, where it
// lies, and where it really is when links lie on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tl/expected.hpp>

namespace filecourier {

struct FolderDescription {
  std::string name;
  std::string location;
  std::optional<std::string> lands_in;  ///< the whole path resolved, when that differs
  std::optional<std::string> really_at; ///< the parent resolved, joined with the last component
};

/// The description, or the text of the handle's refusal.
tl::expected<FolderDescription, std::string> describe(std::span<const std::uint8_t> handle);

} // namespace filecourier
