// NSBundle, as far as the system asks it: a bundle opened by its path and the values of its
// information dictionary (Contents/Info.plist, XML or binary). The path is a macOS path and is
// mapped under the simulation root like every fixed path.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// One value of a bundle's information dictionary, as objectForInfoDictionaryKey: returns it.
class InfoDictionaryValue {
public:
  /// A string value; `utf8` is its UTF8String.
  static InfoDictionaryValue string(std::string utf8);
  /// Any value that is not a string (number, boolean, array, dictionary, data, date).
  static InfoDictionaryValue other();

  /// The value's UTF8String when it is a string (an NSString), nothing otherwise.
  const std::string* utf8_string() const { return is_string_ ? &utf8_ : nullptr; }

private:
  bool is_string_ = false;
  std::string utf8_;
};

class NSBundle {
  /// Made by `bundleWithPath` alone.
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// bundleWithPath: the bundle at `path`, or null when nothing is there or it is not a folder.
  static std::unique_ptr<NSBundle> bundleWithPath(std::string_view path);
  NSBundle(Passkey, std::string path) : path_(std::move(path)) {}

  /// objectForInfoDictionaryKey: the value of `key`, or nothing when the bundle has no readable
  /// Info.plist, the plist is not a dictionary, or the key is absent.
  std::optional<InfoDictionaryValue> objectForInfoDictionaryKey(std::string_view key) const;

  const std::string& bundlePath() const { return path_; }

private:
  std::string path_; // the macOS path, as given
};

} // namespace platform::foundation
