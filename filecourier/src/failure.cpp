#include "failure.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace filecourier {

std::string_view as_str(Kind kind) {
  static constexpr std::array<std::string_view, 13> kNames = {"cancelled",
                                                              "denied",
                                                              "accessDenied",
                                                              "notFound",
                                                              "destinationExists",
                                                              "invalidPath",
                                                              "insufficientSpace",
                                                              "sourceChanged",
                                                              "timeout",
                                                              "busy",
                                                              "unsupported",
                                                              "protocol",
                                                              "other"};
  return kNames[static_cast<std::size_t>(kind)];
}

namespace {
IoCategory category_of(int number) {
  switch (number) {
  case ENOENT:
    return IoCategory::NotFound;
  case EPERM:
  case EACCES:
    return IoCategory::PermissionDenied;
  case EEXIST:
    return IoCategory::AlreadyExists;
  case EINTR:
    return IoCategory::Interrupted;
  default:
    return IoCategory::Other;
  }
}
} // namespace

IoError IoError::system(int number) { return IoError(number, category_of(number), {}); }

IoError IoError::own(IoCategory category, std::string_view text) {
  return IoError(0, category, std::string(text));
}

std::string IoError::text() const {
  if (number_ == 0)
    return text_;
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in `buffer`.
  std::string out = ::strerror_r(number_, buffer, sizeof buffer);
  return out + " (os error " + std::to_string(number_) + ")";
}

Failure from_io(const IoError& error) {
  // Matched by name: the numbers differ between systems.
  switch (error.category()) {
  case IoCategory::NotFound:
    return Failure(Kind::NotFound, error.text());
  case IoCategory::PermissionDenied:
    return Failure(Kind::AccessDenied, error.text());
  case IoCategory::AlreadyExists:
    return Failure(Kind::DestinationExists, error.text());
  default:
    break;
  }
  if (error.os_error() == 0)
    return Failure(error.category() == IoCategory::Interrupted ? Kind::Cancelled : Kind::Other,
                   error.text());
  switch (error.os_error()) {
  case EFBIG:
    return Failure(Kind::Other, "The file is too large for the destination's file system.");
  case ENAMETOOLONG:
    return Failure(Kind::InvalidPath, "The name or path is too long.");
  case ENOSPC:
  case EDQUOT:
    return Failure(Kind::InsufficientSpace, error.text());
  default:
    return Failure(Kind::Other, error.text());
  }
}

std::string list_some(std::span<const std::string> texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size() && i < 5; ++i) {
    if (i > 0)
      out += "; ";
    out += texts[i];
  }
  if (texts.size() > 5)
    out += "; and " + std::to_string(texts.size() - 5) + " more";
  return out;
}

} // namespace filecourier
