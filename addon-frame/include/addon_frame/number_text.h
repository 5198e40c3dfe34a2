// Whole numbers that come from JavaScript as doubles, and how such a number is written in a
// message: the fewest digits that read back as the same double, never with an exponent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace addon_frame {

/// `value` as an unsigned integer when it is finite, whole, not negative (-0 counts as 0) and at
/// most `maximum`.
std::optional<std::uint64_t> whole_number(double value, double maximum);

/// "1.5", "4294967296", "-1", "NaN", "inf", "-inf".
std::string number_text(double value);

} // namespace addon_frame
