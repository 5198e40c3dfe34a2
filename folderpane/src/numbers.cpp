#include "numbers.h"

#include <cmath>

namespace folderpane {

namespace {
// 2^64, the first double beyond the range of uint64_t.
constexpr double kTwoTo64 = 18446744073709551616.0;
} // namespace

std::int32_t int32_of(double value) {
  if (std::isnan(value))
    return 0;
  if (value <= -2147483648.0)
    return INT32_MIN;
  if (value >= 2147483647.0)
    return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

std::uint32_t uint32_of(double value) {
  if (std::isnan(value) || value <= 0)
    return 0;
  if (value >= 4294967295.0)
    return UINT32_MAX;
  return static_cast<std::uint32_t>(value);
}

std::uint64_t uint64_of(double value) {
  if (std::isnan(value) || value <= 0)
    return 0;
  if (value >= kTwoTo64)
    return UINT64_MAX;
  return static_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> whole_index(double value) {
  if (!std::isfinite(value) || value != std::trunc(value) || value < 0)
    return std::nullopt;
  return uint64_of(value);
}

std::optional<std::uint32_t> pane_of(double value) {
  if (value == 0)
    return 0;
  if (value == 1)
    return 1;
  return std::nullopt;
}

double progress_of(double value) {
  if (std::isnan(value))
    return value;
  return std::fmin(std::fmax(value, 0.0), 100.0);
}

} // namespace folderpane
