#include "number_text.h"

#include <charconv>
#include <cmath>

namespace filecourier {

std::optional<std::uint64_t> whole_number(double value, double maximum) {
  if (!std::isfinite(value) || value != std::trunc(value) || value < 0 || value > maximum)
    return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::string number_text(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  // Fixed notation with the shortest digits that round-trip; 1e308 needs 309 digits.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end);
}

} // namespace filecourier
