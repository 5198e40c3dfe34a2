// Finder-level facts about a path, read through Foundation's URL resource values. Every value is
// owned by the caller; a path that is empty or not valid UTF-8 has no URL and so no values.
#pragma once

#include "platform/foundation/url_resources.h"

#include <optional>
#include <string>
#include <string_view>

namespace filecourier {

using platform::foundation::ResourceKey;
using platform::foundation::Url;

/// A file URL for the path, or none when it is empty or not valid UTF-8.
std::optional<Url> url_for(std::string_view path);

/// The value, or none when the call fails.
std::optional<platform::foundation::ResourceValue> resource_value(const Url& url, ResourceKey key);

/// True, false, or none when the value is missing.
std::optional<bool> bool_value(const Url& url, ResourceKey key);

/// The value's text, or none.
std::optional<std::string> string_value(const Url& url, ResourceKey key);

/// The Finder's name of the item (NSURLLocalizedNameKey).
std::optional<std::string> localized_name(std::string_view path);

/// True only when the Finder shows the item as a package.
bool is_package(std::string_view path);

} // namespace filecourier
