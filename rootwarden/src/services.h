// The daemon's services besides the keyboard grabber, each the body of a detached thread that
// runs for the life of the process, and the install mode that a copy of the daemon runs.
#pragma once

namespace rootwarden {

/// Keeps the virtual HID driver's socket folder and sockets reachable by the user's processes.
[[noreturn]] void fix_karabiner_permissions_loop();

/// Serves the update installer socket.
[[noreturn]] void update_installer_main();

/// Serves the emergency reboot socket.
[[noreturn]] void emergency_reboot_server_main();

/// Install mode: `args` are the arguments after "patchporter" (the package path, then the reply
/// socket path). Returns the process's exit status.
int install_mode_main(int argc, char** argv);

} // namespace rootwarden
