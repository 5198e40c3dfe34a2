#include "upload_backend.h"

#include <cmath>
#include <limits>

namespace filecourier {

platform::ItemIdentity SharedIdentity::current() const {
  std::lock_guard guard(lock_);
  return value_;
}

void SharedIdentity::record(platform::ItemIdentity value) {
  std::lock_guard guard(lock_);
  value_ = value;
}

std::optional<FileTime> system_time(double ms) {
  if (!std::isfinite(ms))
    return std::nullopt;
  constexpr double kBeyond = 18446744073709551616.0; // 2^64
  double magnitude = std::trunc(std::fabs(ms));
  std::uint64_t a = magnitude >= kBeyond ? std::numeric_limits<std::uint64_t>::max()
                                         : static_cast<std::uint64_t>(magnitude);
  // Seconds above the signed range cannot be given to a file: they are clamped there.
  std::uint64_t s = std::min<std::uint64_t>(a / 1000, std::numeric_limits<std::int64_t>::max());
  auto n = static_cast<std::uint32_t>((a % 1000) * 1000000);
  auto seconds = static_cast<std::int64_t>(s);
  if (ms >= 0 || n == 0)
    return FileTime{ms >= 0 ? seconds : -seconds, ms >= 0 ? n : 0};
  return FileTime{-seconds - 1, 1000000000 - n};
}

Failure with_cleanup_failures(Failure failure, std::span<const std::string> texts) {
  if (texts.empty())
    return failure;
  failure.message += "; " + std::to_string(texts.size()) +
                     " item(s) it created could not be removed: " + list_some(texts);
  return failure;
}

} // namespace filecourier
