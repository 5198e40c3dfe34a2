#include "addon_frame/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace addon_frame {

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
  // The shortest digits that round-trip come from the scientific form; written out plainly, so
  // 1e23 is a 1 and 23 zeros (fixed notation would give the double's exact
  // 99999999999999991611392).
  char buffer[32];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.')
      digits.push_back(c);
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+')
    exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // The decimal point follows the first exponent + 1 digits.
  long point = exponent + 1L;
  long count = static_cast<long>(digits.size());
  if (point <= 0)
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  else if (point >= count)
    out += digits + std::string(static_cast<std::size_t>(point - count), '0');
  else
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  return out;
}

} // namespace addon_frame
