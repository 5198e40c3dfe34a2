// speechsink: the speech-synthesis provider extension. Foundation's extension entry runs it; the
// principal class is registered with the runtime as the executable loads.
#include "bindings/audio_unit_factory.h"

#include "platform/foundation/extension_main.h"

namespace {
const platform::foundation::PrincipalClassRegistration kPrincipalClass{
    "AudioUnitFactory", &virtual_synth::AudioUnitFactory::make};
} // namespace

int main(int argc, char** argv) { return platform::foundation::NSExtensionMain(argc, argv); }
