// Renaming a listed item in its own folder: never replacing another item, also on a volume that
// cannot rename exclusively (a look first, then a plain rename), and also when only the case or
// the accents of the name change on a volume that ignores them (the new name is then the item
// itself).
#pragma once

#include "failure.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <tl/expected.hpp>

namespace filecourier {

/// Gives the item of `handle` the name `new_name` in its folder.
tl::expected<void, Failure> rename_item(std::span<const std::uint8_t> handle,
                                        std::string_view new_name);

} // namespace filecourier
