// The records that hostkit's queries hand to JavaScript.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hostkit {

/// One installed application: its bundle's file name and that name without ".app".
struct InstalledPackage {
  std::string key;
  std::optional<std::string> display_name;
};

/// One running process: its id, its session id and its executable's path, when known.
struct ProcessInfo {
  std::uint32_t id = 0;
  std::optional<std::int32_t> session_id;
  std::optional<std::string> image_path;
};

} // namespace hostkit
