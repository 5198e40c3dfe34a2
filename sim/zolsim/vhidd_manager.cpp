// The driver's manager application, as the fake service installs it: only the Info.plist that
// the client reads its version from.
#include "vhidd_service.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <plist/plist.h>
#include <utility>

namespace zolsim::vhidd {

std::optional<std::string> default_manager_version(std::string_view protocol) {
  static constexpr std::pair<std::string_view, std::string_view> kVersions[] = {
      {"v2", "2.3.0"}, {"v2_4", "2.4.0"}, {"v3", "3.0.0"}, {"v3_1", "3.1.0"},
      {"v5", "5.0.0"}, {"v7", "7.0.0"},   {"v8", "8.0.0"}};
  for (const auto& [name, version] : kVersions)
    if (name == protocol)
      return std::string(version);
  return std::nullopt;
}

bool install_manager(const std::string& version, bool binary) {
  std::filesystem::path contents =
      platform::system_path("/Applications/.Karabiner-VirtualHIDDevice-Manager.app/Contents");
  std::error_code ec;
  std::filesystem::create_directories(contents, ec);
  if (ec)
    return false;
  std::unique_ptr<void, void (*)(plist_t)> dict(plist_new_dict(), plist_free);
  plist_dict_set_item(dict.get(), "CFBundleVersion", plist_new_string(version.c_str()));
  char* data = nullptr;
  uint32_t length = 0;
  if (binary)
    plist_to_bin(dict.get(), &data, &length);
  else
    plist_to_xml(dict.get(), &data, &length);
  if (data == nullptr)
    return false;
  std::unique_ptr<char, void (*)(void*)> owned(data, std::free);
  std::ofstream out(contents / "Info.plist", std::ios::binary | std::ios::trunc);
  out.write(data, length);
  return static_cast<bool>(out);
}

} // namespace zolsim::vhidd
