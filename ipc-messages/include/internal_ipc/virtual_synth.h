// The virtual speech synthesizer's fixed names, written once for the extension that connects and
// for the screen reader add-on that tells the host where to listen and reconfigures VoiceOver.
#pragma once

#include <string_view>

namespace internal_ipc {

/// The application group whose container holds the synthesizer's socket.
inline constexpr std::string_view kVirtualSynthApplicationGroup = "K2QW9ZV4RB.zol";

/// The socket's file name inside the group container: the host listens there.
inline constexpr std::string_view kVirtualSynthSocketName = "vsynth";

/// The identifier under which the system lists the extension's one voice.
inline constexpr std::string_view kVirtualSynthVoiceIdentifier =
    "com.orvenworks.zol.Speechsink.Voice";

} // namespace internal_ipc
