// The fixed macOS paths of the daemon's sockets, written once for the daemon that binds them and
// for every program and add-on that reaches them. Each is mapped to this machine with
// `platform::system_path`.
#pragma once

#include <string_view>

namespace internal_ipc {

/// The keyboard grabber: a stream of `MacosHidInputValue` objects to the keyboard add-on.
inline constexpr std::string_view kKeyboardGrabberSocket =
    "/private/var/run/app.zolhub.KeyboardGrabber.sock";

/// The update installer: one `MacosUpdateInstallerRequest` datagram from the update requester.
inline constexpr std::string_view kUpdateInstallerSocket =
    "/private/var/run/com.orvenworks.zol.update-installer.sock";

/// The emergency reboot: any datagram from one of the application's processes restarts the machine.
inline constexpr std::string_view kEmergencyRebootSocket =
    "/private/var/run/com.orvenworks.zol.emergency-reboot.sock";

} // namespace internal_ipc
