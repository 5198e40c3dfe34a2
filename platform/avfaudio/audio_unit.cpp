#include "platform/avfaudio/audio_unit.h"

namespace platform::avfaudio {

namespace {
// The domain of OSStatus errors and kAudioUnitErr_FormatNotSupported, as a bus refuses a format.
constexpr std::string_view kOSStatusErrorDomain = "NSOSStatusErrorDomain";
constexpr std::int64_t kAudioUnitErr_FormatNotSupported = -10868;
} // namespace

bool AUAudioUnitBus::setFormat(std::shared_ptr<const AVAudioFormat> format,
                               foundation::NSErrorRef* error) {
  if (!format || format->channelCount() == 0 || !(format->sampleRate() > 0)) {
    if (error != nullptr)
      *error = foundation::NSError::errorWithDomain(kOSStatusErrorDomain,
                                                    kAudioUnitErr_FormatNotSupported);
    return false;
  }
  format_ = std::move(format);
  return true;
}

} // namespace platform::avfaudio
