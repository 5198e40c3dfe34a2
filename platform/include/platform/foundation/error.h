// NSError: a domain, a code and user information, handed back through an error pointer. An
// error is immutable once made and shared by whoever holds it, as a retained NSError is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kPosixErrorDomain = "NSPOSIXErrorDomain";
/// The user information key of an error's localizedDescription.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

class NSError {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// errorWithDomain:code:userInfo: with string values as the user information (empty for none).
  static std::shared_ptr<const NSError>
  errorWithDomain(std::string_view domain, std::int64_t code,
                  std::map<std::string, std::string> user_info = {});
  NSError(Passkey, std::string domain, std::int64_t code,
          std::map<std::string, std::string> user_info)
      : domain_(std::move(domain)), code_(code), user_info_(std::move(user_info)) {}

  const std::string& domain() const { return domain_; }
  std::int64_t code() const { return code_; }
  const std::map<std::string, std::string>& userInfo() const { return user_info_; }
  /// The description the error was made with (`kLocalizedDescriptionKey`); none when it has none.
  std::optional<std::string> localized_description() const {
    auto found = user_info_.find(kLocalizedDescriptionKey);
    return found == user_info_.end() ? std::nullopt : std::optional(found->second);
  }

private:
  std::string domain_;
  std::int64_t code_;
  std::map<std::string, std::string> user_info_;
};

/// A retained NSError, or nil.
using NSErrorRef = std::shared_ptr<const NSError>;

} // namespace platform::foundation
