#include "bundle_path.h"

namespace patchporter {

namespace {
// The path less its last component: "/a/b" gives "/a", "/a" gives "/", "a" gives "", while "/"
// and "" have none. Repeated and trailing separators count as one.
std::optional<std::string_view> parent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  if (path.empty() || path == "/")
    return std::nullopt;
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return std::string_view();
  std::string_view up = path.substr(0, slash);
  while (up.size() > 1 && up.back() == '/')
    up.remove_suffix(1);
  return up.empty() ? std::string_view("/") : up;
}
} // namespace

std::optional<std::string> application_bundle_path(std::string_view zeroth_argument) {
  std::optional<std::string_view> path = zeroth_argument;
  for (int i = 0; i < 3 && path; ++i)
    path = parent(*path);
  if (!path || path->empty())
    return std::nullopt;
  return std::string(*path);
}

} // namespace patchporter
