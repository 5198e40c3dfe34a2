// The seven protocol modules and the rule that picks one from the driver's bundle version.
#pragma once

#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include <string_view>

namespace karabiner_virtual_hid_client {

enum class Protocol { v2, v2_4, v3, v3_1, v5, v7, v8 };

/// The module name ("v2_4", ...).
std::string_view protocol_name(Protocol protocol);

/// The protocol for a "CFBundleVersion" text: the first threshold (8.0.0, 7.0.0, 5.0.0, 3.1.0,
/// 3.0.0, 2.4.0) that the version is not below, `v2` when none is reached.
Protocol select_protocol(std::string_view bundle_version);

using NewVirtualKeyboard = tl::expected<std::unique_ptr<VirtualKeyboard>, Failure>;

namespace v2 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v2_4 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v3 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v3_1 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v5 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v7 {
NewVirtualKeyboard new_virtual_keyboard();
}
namespace v8 {
NewVirtualKeyboard new_virtual_keyboard();
}

} // namespace karabiner_virtual_hid_client
