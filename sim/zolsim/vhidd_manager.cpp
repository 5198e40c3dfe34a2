// The driver's manager application, as the fake service installs it: only the Info.plist that
// the client reads its version from.
#include "vhidd_service.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <plist/plist.h>

namespace zolsim::vhidd {

std::optional<std::string> default_manager_version(std::string_view protocol) {
  if (protocol == "v2")
    return "2.3.0";
  if (protocol == "v2_4")
    return "2.4.0";
  if (protocol == "v3")
    return "3.0.0";
  if (protocol == "v3_1")
    return "3.1.0";
  if (protocol == "v5")
    return "5.0.0";
  if (protocol == "v7")
    return "7.0.0";
  if (protocol == "v8")
    return "8.0.0";
  return std::nullopt;
}

bool install_manager(const std::string &version, bool binary) {
  std::filesystem::path contents =
      platform::system_path("/Applications/.Karabiner-VirtualHIDDevice-Manager.app/Contents");
  std::error_code ec;
  std::filesystem::create_directories(contents, ec);
  if (ec)
    return false;
  std::unique_ptr<void, void (*)(plist_t)> dict(plist_new_dict(), plist_free);
  plist_dict_set_item(dict.get(), "CFBundleVersion", plist_new_string(version.c_str()));
  char *data = nullptr;
  uint32_t length = 0;
  if (binary)
    plist_to_bin(dict.get(), &data, &length);
  else
    plist_to_xml(dict.get(), &data, &length);
  if (data == nullptr)
    return false;
  std::unique_ptr<char, void (*)(void *)> owned(data, std::free);
  std::ofstream out(contents / "Info.plist", std::ios::binary | std::ios::trunc);
  out.write(data, length);
  return static_cast<bool>(out);
}

} // namespace zolsim::vhidd
