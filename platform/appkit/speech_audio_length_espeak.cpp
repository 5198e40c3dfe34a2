// espeak-ng keeps its state process-wide and is not reentrant, so one lock covers its start-up and
// every rendering. It renders synchronously into a callback that only counts samples: the audio
// itself is of no use where nothing plays it. It is started once and never ended, since a
// rendering may come at any time until the process exits.
#include "speech_audio_length.h"

#include "platform/system/never_destroyed.h"

#include <espeak-ng/speak_lib.h>
#include <mutex>
#include <string>

namespace platform::appkit {

namespace {

struct Counter {
  long long samples = 0;
};

int count_samples(short* /*wave*/, int count, espeak_EVENT* events) {
  // The events carry the rendering's own counter as their user data.
  if (count > 0 && events != nullptr && events->user_data != nullptr)
    static_cast<Counter*>(events->user_data)->samples += count;
  return 0;
}

std::mutex& espeak_lock() {
  static NeverDestroyed<std::mutex> lock;
  return lock.value;
}

// The sample rate, or 0 when espeak-ng cannot start (no voice data). Under espeak_lock().
int started_rate() {
  static int rate = [] {
    // Without DONT_EXIT a missing data folder ends the whole process.
    int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (r <= 0)
      return 0;
    espeak_SetSynthCallback(count_samples);
    return r;
  }();
  return rate;
}

} // namespace

std::chrono::milliseconds speech_audio_length(std::string_view text) {
  std::lock_guard guard(espeak_lock());
  int rate = started_rate();
  if (rate == 0 || text.empty())
    return std::chrono::milliseconds(0);
  std::string terminated(text); // espeak-ng reads up to a NUL, as much as size says
  Counter counter;
  if (espeak_Synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                   nullptr, &counter) != EE_OK)
    return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(counter.samples * 1000 / rate);
}

} // namespace platform::appkit
