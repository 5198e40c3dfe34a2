// How a JavaScript number becomes a code: clamped into the unsigned range, NaN as 0, the fraction
// dropped.
#pragma once

#include <cstdint>

namespace inputcaster {

/// `value` clamped to 0 to `max`, with NaN as 0 and the fraction dropped.
std::uint32_t clamp_code(double value, std::uint32_t max);

} // namespace inputcaster
