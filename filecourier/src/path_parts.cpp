#include "path_parts.h"

namespace filecourier {

namespace {

// Removes trailing separators and "." components, keeping a leading "/".
std::string_view trim_end(std::string_view path) {
  for (;;) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 1 && path.ends_with("/.")) {
      path.remove_suffix(2);
      if (path.empty())
        return "/";
    } else {
      return path;
    }
  }
}

// Where the last component of a trimmed path starts.
std::size_t last_start(std::string_view trimmed) {
  std::size_t slash = trimmed.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

std::optional<std::string_view> last_component(std::string_view path) {
  std::string_view trimmed = trim_end(path);
  std::string_view last = trimmed.substr(last_start(trimmed));
  if (last.empty() || last == ".." || last == "." || last == "/")
    return std::nullopt;
  return last;
}

std::optional<std::string_view> parent_of(std::string_view path) {
  std::string_view trimmed = trim_end(path);
  if (trimmed.empty() || trimmed == "/" || trimmed == ".")
    return std::nullopt;
  std::string_view parent = trimmed.substr(0, last_start(trimmed));
  if (parent.empty())
    return parent;
  return trim_end(parent);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/')
    out.push_back('/');
  out.append(name);
  return out;
}

std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos)
      return parts;
    path.remove_prefix(slash + 1);
  }
}

} // namespace filecourier
