// File URLs as the pasteboard carries them (NSURL `fileURLWithPath:isDirectory:`,
// `URLWithString:`, `absoluteString`, `path`, `isEqual:`). The URL string is what the pasteboard
// stores; two URLs are equal when their strings are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::appkit {

/// A file NSURL: "file://" followed by a percent-encoded absolute path.
class FileUrl {
public:
  /// `fileURLWithPath:isDirectory:`: a relative path is taken from the current directory; every
  /// byte outside the URL path's allowed characters is percent-encoded (upper-case hex), and a
  /// folder's URL ends in "/".
  static FileUrl file_url_with_path(std::string_view path, bool is_directory);
  /// `URLWithString:` for a file URL ("file:///..." or "file://localhost/..."); none for any other
  /// string, or one whose percent escapes are broken.
  static std::optional<FileUrl> file_url_with_string(std::string_view text);

  /// `absoluteString`.
  const std::string& absolute_string() const { return string_; }
  /// `path`: the percent-decoded path, without the trailing "/" of a folder (the root stays "/").
  /// Bytes that do not decode to valid UTF-8 become U+FFFD, as an NSString holds only text.
  std::string path() const;

  /// `isEqual:`: the URL strings are equal.
  bool operator==(const FileUrl& other) const { return string_ == other.string_; }

private:
  explicit FileUrl(std::string string, std::size_t path_at)
      : string_(std::move(string)), path_at_(path_at) {}
  std::string string_;
  std::size_t path_at_; // where the path begins in `string_`
};

} // namespace platform::appkit
