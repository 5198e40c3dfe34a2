// Version selection: the manager application's bundle version picks the protocol module.
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

namespace karabiner_virtual_hid_client {

tl::expected<std::unique_ptr<VirtualKeyboard>, Failure> new_virtual_keyboard() {
  return tl::unexpected(Failure{"the driver client is not built yet", 0});
}

} // namespace karabiner_virtual_hid_client
