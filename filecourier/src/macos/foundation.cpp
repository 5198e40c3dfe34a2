#include "macos/foundation.h"

#include "platform/foundation/text.h"

namespace filecourier {

std::optional<Url> url_for(std::string_view path) {
  if (path.empty() || !platform::foundation::is_valid_utf8(path))
    return std::nullopt;
  return Url::file_url_with_path(std::string(path));
}

std::optional<platform::foundation::ResourceValue> resource_value(const Url& url, ResourceKey key) {
  return url.resource_value(key);
}

std::optional<bool> bool_value(const Url& url, ResourceKey key) {
  std::optional<platform::foundation::ResourceValue> value = resource_value(url, key);
  if (!value)
    return std::nullopt;
  if (const bool* b = std::get_if<bool>(&*value))
    return *b;
  return std::nullopt;
}

std::optional<std::string> string_value(const Url& url, ResourceKey key) {
  std::optional<platform::foundation::ResourceValue> value = resource_value(url, key);
  if (!value)
    return std::nullopt;
  if (const std::string* s = std::get_if<std::string>(&*value))
    return platform::foundation::lossy_utf8(*s);
  return std::nullopt;
}

std::optional<std::string> localized_name(std::string_view path) {
  std::optional<Url> url = url_for(path);
  if (!url)
    return std::nullopt;
  return string_value(*url, ResourceKey::LocalizedName);
}

bool is_package(std::string_view path) {
  std::optional<Url> url = url_for(path);
  return url && bool_value(*url, ResourceKey::IsPackage) == true;
}

} // namespace filecourier
