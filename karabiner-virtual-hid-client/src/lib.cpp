// new_virtual_keyboard: the manager application's bundle version picks the protocol module, which
// connects and creates the keyboard. Nothing carries over between two calls but the two fixed
// texts below.
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include "platform/foundation/bundle.h"
#include "protocols.h"

namespace karabiner_virtual_hid_client {

namespace {
constexpr std::string_view kManagerApplication =
    "/Applications/.Karabiner-VirtualHIDDevice-Manager.app";
constexpr std::string_view kBundleVersionKey = "CFBundleVersion";

tl::expected<std::string, Failure> read_driver_version() {
  auto bundle = platform::foundation::NSBundle::bundleWithPath(kManagerApplication);
  if (!bundle)
    return tl::unexpected(Failure{"the driver's manager application is not installed", ENOENT});
  auto value = bundle->objectForInfoDictionaryKey(kBundleVersionKey);
  if (!value)
    return tl::unexpected(Failure{"the driver's manager application has no bundle version", 0});
  const std::string* text = value->utf8_string();
  if (text == nullptr)
    return tl::unexpected(
        Failure{"the driver's manager application's bundle version is not text", 0});
  return *text;
}
} // namespace

tl::expected<std::unique_ptr<VirtualKeyboard>, Failure> new_virtual_keyboard() {
  // The autorelease pool of the system's Foundation calls is this scope: the bundle and its
  // values are owned here and released on every way out.
  auto version = read_driver_version();
  if (!version)
    return tl::unexpected(version.error());
  switch (select_protocol(*version)) {
  case Protocol::v8:
    return v8::new_virtual_keyboard();
  case Protocol::v7:
    return v7::new_virtual_keyboard();
  case Protocol::v5:
    return v5::new_virtual_keyboard();
  case Protocol::v3_1:
    return v3_1::new_virtual_keyboard();
  case Protocol::v3:
    return v3::new_virtual_keyboard();
  case Protocol::v2_4:
    return v2_4::new_virtual_keyboard();
  case Protocol::v2:
    return v2::new_virtual_keyboard();
  }
  return tl::unexpected(Failure{"unknown protocol", 0});
}

} // namespace karabiner_virtual_hid_client
