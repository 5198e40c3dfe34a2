#include "lib.h"

#include "bindings/virtual_synth_audio_unit.h"
#include "render_block.h"
#include "socket_path.h"

#include "platform/avfaudio/audio_format.h"
#include "platform/system/fatal.h"

namespace pa = platform::avfaudio;

namespace {
constexpr double kSampleRate = 48000.0;
} // namespace

std::shared_ptr<pa::AUAudioUnit> create_audio_unit(platform::foundation::NSErrorRef* error,
                                                   pa::AudioComponentDescription description) {
  using namespace virtual_synth;
  if (!is_server_active()) {
    if (error != nullptr)
      *error = platform::foundation::NSError::errorWithDomain(kErrorDomain, kHostNotListening);
    return nullptr;
  }

  auto layout = pa::AVAudioChannelLayout::layoutWithLayoutTag(pa::kAudioChannelLayoutTag_Mono);
  auto format = pa::AVAudioFormat::initStandardFormatWithSampleRate(kSampleRate, layout);
  auto bus = std::make_shared<pa::AUAudioUnitBus>();
  if (!bus->setFormat(format, nullptr))
    platform::fatal("the output bus refuses the standard mono format");

  auto flag = std::make_shared<CompletionFlag>(false);
  pa::AUInternalRenderBlock block = make_render_block(flag);

  std::shared_ptr<VirtualSynthAudioUnit> unit =
      VirtualSynthAudioUnit::initWithComponentDescription(description, error);
  if (!unit)
    return nullptr;

  auto busses = std::make_shared<pa::AUAudioUnitBusArray>(
      unit, pa::AUAudioUnitBusType::Output, std::vector<std::shared_ptr<pa::AUAudioUnitBus>>{bus});

  AudioUnit& ivars = unit->native();
  ivars.output_busses_ = std::move(busses);
  ivars.internal_render_block_ = std::move(block);
  ivars.is_finished_ = std::move(flag);
  ivars.utterance_ = std::make_shared<UtteranceSlot>();
  return unit;
}
