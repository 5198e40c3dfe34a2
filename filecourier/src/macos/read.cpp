#include "macos/read.h"

#include "macos/foundation.h"
#include "macos/handle.h"
#include "path_parts.h"
#include "platform/foundation/text.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace filecourier {

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// `realpath`: every link resolved; none when the path does not resolve.
std::optional<std::string> canonical(std::string_view path) {
  std::string owned(path);
  if (owned.find('\0') != std::string::npos)
    return std::nullopt;
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(owned.c_str(), nullptr));
  if (!resolved)
    return std::nullopt;
  return std::string(resolved.get());
}

} // namespace

tl::expected<FolderDescription, std::string> describe(std::span<const std::uint8_t> handle) {
  auto path = path_from_handle(handle);
  if (!path)
    return tl::unexpected(path.error().text());
  using platform::foundation::lossy_utf8;
  FolderDescription out;
  out.location = lossy_utf8(*path);
  std::optional<std::string_view> last = last_component(*path);
  if (std::optional<std::string> localized = localized_name(*path);
      localized && !localized->empty())
    out.name = std::move(*localized);
  else if (last)
    out.name = lossy_utf8(*last);
  else
    out.name = out.location;
  if (std::optional<std::string> whole = canonical(*path)) {
    std::string text = lossy_utf8(*whole);
    if (text != out.location)
      out.lands_in = std::move(text);
  }
  std::optional<std::string_view> parent = parent_of(*path);
  if (parent && last) {
    if (std::optional<std::string> resolved = canonical(*parent)) {
      std::string text = lossy_utf8(join_path(*resolved, *last));
      if (text != out.location)
        out.really_at = std::move(text);
    }
  }
  return out;
}

} // namespace filecourier
