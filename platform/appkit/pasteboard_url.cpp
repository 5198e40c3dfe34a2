#include "platform/appkit/pasteboard_url.h"

#include "platform/foundation/text.h"
#include "platform/system/hex.h"

#include <array>
#include <climits>
#include <unistd.h>

namespace platform::appkit {

namespace {

constexpr std::string_view kScheme = "file://";
constexpr std::string_view kLocalhost = "localhost";

// NSCharacterSet URLPathAllowedCharacterSet.
bool allowed_in_path(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!$&'()*+,-./:;=@_~").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// The bytes that the escapes of `encoded` stand for; none when an escape is broken.
std::optional<std::string> percent_decoded(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      out.push_back(encoded[i]);
      continue;
    }
    if (i + 2 >= encoded.size())
      return std::nullopt;
    int high = hex_digit_value(encoded[i + 1]), low = hex_digit_value(encoded[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

} // namespace

FileUrl FileUrl::file_url_with_path(std::string_view path, bool is_directory) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string absolute;
  if (!path.starts_with('/')) {
    std::array<char, PATH_MAX> cwd{};
    if (::getcwd(cwd.data(), cwd.size()) != nullptr)
      absolute = cwd.data();
    if (!absolute.ends_with('/'))
      absolute.push_back('/');
  }
  absolute.append(path);
  std::string url(kScheme);
  for (char ch : absolute) {
    auto c = static_cast<unsigned char>(ch);
    if (allowed_in_path(c)) {
      url.push_back(ch);
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  if (is_directory && url.back() != '/')
    url.push_back('/');
  return FileUrl(std::move(url), kScheme.size());
}

std::optional<FileUrl> FileUrl::file_url_with_string(std::string_view text) {
  if (!text.starts_with(kScheme))
    return std::nullopt;
  std::size_t path_at = kScheme.size();
  if (text.substr(path_at).starts_with(kLocalhost))
    path_at += kLocalhost.size();
  std::string_view path = text.substr(path_at);
  if (!path.starts_with('/') || path.find_first_of("?#") != std::string_view::npos ||
      !percent_decoded(path))
    return std::nullopt;
  return FileUrl(std::string(text), path_at);
}

std::string FileUrl::path() const {
  std::string decoded = *percent_decoded(std::string_view(string_).substr(path_at_));
  if (decoded.size() > 1 && decoded.back() == '/')
    decoded.pop_back();
  return foundation::lossy_utf8(decoded);
}

} // namespace platform::appkit
