#include "render_block.h"

#include <cstring>

namespace virtual_synth {

namespace pa = platform::avfaudio;

pa::AUAudioUnitStatus render_silence(const CompletionFlag& finished,
                                     pa::AudioUnitRenderActionFlags* action_flags,
                                     pa::AudioBufferList* output) {
  if (output != nullptr) {
    pa::AudioBuffer* buffers = output->mBuffers;
    for (std::uint32_t i = 0; i < output->mNumberBuffers; ++i) {
      // A buffer without storage asks the unit for storage of its own; silence needs none.
      if (buffers[i].mData != nullptr && buffers[i].mDataByteSize >= 4)
        std::memset(buffers[i].mData, 0, buffers[i].mDataByteSize & ~std::uint32_t{3});
    }
  }
  if (action_flags != nullptr && finished.load(std::memory_order_acquire))
    *action_flags = pa::kAudioOfflineUnitRenderAction_Complete;
  return 0;
}

pa::AUInternalRenderBlock make_render_block(std::shared_ptr<const CompletionFlag> finished) {
  return [finished = std::move(finished)](pa::AudioUnitRenderActionFlags* action_flags,
                                          const pa::AudioTimeStamp*, pa::AUAudioFrameCount,
                                          pa::NSInteger, pa::AudioBufferList* output,
                                          const pa::AURenderEvent*, pa::AURenderPullInputBlock) {
    return render_silence(*finished, action_flags, output);
  };
}

} // namespace virtual_synth
