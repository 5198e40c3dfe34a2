#include "codes.h"

#include <cmath>

namespace inputcaster {

std::uint32_t clamp_code(double value, std::uint32_t max) {
  if (std::isnan(value) || value <= 0)
    return 0;
  if (value >= static_cast<double>(max))
    return max;
  return static_cast<std::uint32_t>(value);
}

} // namespace inputcaster
