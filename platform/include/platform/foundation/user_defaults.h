// NSUserDefaults for a named suite: the user's preferences of one domain, kept as the property
// list "<home>/Library/Preferences/<suite>.plist" ("com.apple.VoiceOver4/default" is the file
// default.plist in the folder com.apple.VoiceOver4). Every handle reads the file afresh, and every
// write changes the one key in place under the folder's lock and replaces the file whole, so that
// several handles on one suite, and other processes, never lose each other's keys.
#pragma once

#include "platform/foundation/property_list.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

class NSUserDefaults {
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// alloc initWithSuiteName: a handle on `suite`, or null for a name that is no suite: empty,
  /// absolute, holding a NUL, or with an empty, "." or ".." component.
  static std::unique_ptr<NSUserDefaults> initWithSuiteName(std::string_view suite);
  NSUserDefaults(Passkey, std::string path) : path_(std::move(path)) {}

  /// objectForKey: the value stored under `key`, or none when the key is absent (or the file is
  /// missing or no dictionary).
  std::optional<PropertyList> objectForKey(std::string_view key) const;
  /// dictionaryRepresentation: every key of the suite with its value, as a dictionary (empty when
  /// the file is missing or no dictionary).
  PropertyList dictionaryRepresentation() const;
  /// setObject:forKey: stores `value` under `key`; none removes the key. False when the file
  /// cannot be written.
  bool setObject(const std::optional<PropertyList>& value, std::string_view key);
  /// setBool:forKey:
  bool setBool(bool value, std::string_view key) {
    return setObject(PropertyList::boolean(value), key);
  }
  /// setInteger:forKey: (an NSInteger)
  bool setInteger(std::int64_t value, std::string_view key) {
    return setObject(PropertyList::integer(value), key);
  }
  /// synchronize: every write is on disk once it returns, so there is nothing left to do.
  bool synchronize() { return true; }

  /// Where this suite's property list lies.
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

} // namespace platform::foundation
