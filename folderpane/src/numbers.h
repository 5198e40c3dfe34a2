// The conversions by which the window's functions turn JavaScript numbers into the integers they
// work with: all total, so no number from outside is ever refused by them.
#pragma once

#include <cstdint>
#include <optional>

namespace folderpane {

/// Toward zero, saturating at the int32 bounds; NaN gives 0.
std::int32_t int32_of(double value);
/// Toward zero, saturating at 0 and 4294967295; NaN gives 0.
std::uint32_t uint32_of(double value);
/// Toward zero, saturating at 0 and 2^64 - 1; NaN gives 0.
std::uint64_t uint64_of(double value);
/// A whole number of at least 0 (-0 counts as 0), saturating at 2^64 - 1; none for a fraction,
/// a negative number, an infinity or NaN.
std::optional<std::uint64_t> whole_index(double value);
/// The pane a number names: 0 (-0 too) or 1.
std::optional<std::uint32_t> pane_of(double value);
/// A progress value: clamped to 0 to 100, NaN passed on.
double progress_of(double value);

} // namespace folderpane
