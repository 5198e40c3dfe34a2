// Handles: every path the engine gives JavaScript is sealed with an HMAC-SHA-256 tag under a key
// that lives only in this process and is replaced at every start, so a path comes back only as
// this instance handed it out. A handle is the path's raw bytes followed by the 32-byte tag.
#pragma once

#include "failure.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace filecourier {

using Handle = std::vector<std::uint8_t>;

/// Handles are at most this long.
inline constexpr std::size_t kMaxHandleLength = 32768;

/// Replaces the process-wide handle key with a fresh random one: every earlier handle is refused
/// from now on.
void replace_handle_key();

/// The path's bytes followed by their tag.
Handle handle_from_path(std::string_view path);

/// The path a handle carries, or an invalid-input error with one of the three refusal texts.
tl::expected<std::string, IoError> path_from_handle(std::span<const std::uint8_t> handle);

} // namespace filecourier
