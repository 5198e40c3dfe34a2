// Failures as values. Every operation of the engine reports an expected failure as a `Failure`: a
// message shown to the user unchanged and a `Kind` that JavaScript sees as a string. `IoError` is
// what the file system (or the engine itself, for its own refusals) gives; `from_io` maps it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace filecourier {

enum class Kind : std::uint8_t {
  Cancelled,
  Denied,
  AccessDenied,
  NotFound,
  DestinationExists,
  InvalidPath,
  InsufficientSpace,
  SourceChanged,
  Timeout,
  Busy,
  Unsupported,
  Protocol,
  Other,
};

/// The kind as JavaScript sees it ("cancelled", "denied", ...).
std::string_view as_str(Kind kind);

struct Failure {
  Failure(Kind kind, std::string_view text) : message(text), kind(kind) {}

  std::string message;
  Kind kind;
};

/// The category of an I/O error, as the system's error number gives it or as the engine chose.
enum class IoCategory : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  Interrupted,
  InvalidInput,
  Other,
};

/// An I/O error: a system error (an errno value) or one the engine made with a category and text.
class IoError {
public:
  static IoError system(int number);
  static IoError own(IoCategory category, std::string_view text);

  /// The errno value of a system error; 0 for an own error.
  int os_error() const { return number_; }
  IoCategory category() const { return category_; }
  /// A system error's description followed by " (os error N)"; an own error's text.
  std::string text() const;

private:
  IoError(int number, IoCategory category, std::string text)
      : number_(number), category_(category), text_(std::move(text)) {}

  int number_;
  IoCategory category_;
  std::string text_;
};

/// The `Failure` that an I/O error becomes wherever the engine reports one.
Failure from_io(const IoError& error);

/// The first five texts joined by "; ", followed by "; and N more" when there were more.
std::string list_some(std::span<const std::string> texts);

} // namespace filecourier
