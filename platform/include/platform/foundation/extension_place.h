// Where the application bundle holds its speech-synthesis provider extension. The system finds a
// provider among the extensions of installed applications; the simulated Mac has one
// application, "/Applications/Zol.app", and its extension sits where Xcode puts an app
// extension: in the bundle's Contents/PlugIns, as a bundle of its own.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

/// The extension's executable inside the application bundle, as a macOS path.
inline constexpr std::string_view kSpeechExtensionExecutable =
    "/Applications/Zol.app/Contents/PlugIns/Speechsink.appex/Contents/MacOS/speechsink";

/// The same executable where it lies on this machine (mapped under the simulation root).
std::string installed_speech_extension_path();

} // namespace platform::foundation
