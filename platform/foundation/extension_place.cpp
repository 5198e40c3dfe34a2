#include "platform/foundation/extension_place.h"

#include "platform/system/paths.h"

namespace platform::foundation {

std::string installed_speech_extension_path() { return system_path(kSpeechExtensionExecutable); }

} // namespace platform::foundation
