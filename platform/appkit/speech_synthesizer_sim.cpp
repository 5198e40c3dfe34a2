// The speech synthesizer without sound: an utterance is a one-shot timer of the main run loop as
// long as the text's audio, scheduled once the meter's thread has learnt that length. A pause keeps
// what is left of it; a stop or a new start invalidates the timer. Every report is posted to the
// loop, the natural end's from the timer's block and a stop's from the call, so that reports arrive
// in the order their ends came, each after the call that caused it has returned.
#include "platform/appkit/speech_synthesizer.h"

#include "platform/avfaudio/speech_voice_refresh.h"
#include "platform/system/fatal.h"
#include "platform/system/sim_state.h"
#include "speech_audio_length.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace platform::appkit {

namespace {

using std::chrono::milliseconds;

// The system's own voices, as NSSpeechSynthesizer lists them.
constexpr std::string_view kSystemVoices[] = {
    "com.apple.voice.compact.en-US.Samantha",
    "com.apple.speech.synthesis.voice.Alex",
};

// `speechDurationMs` of the state when it is a number of zero or more; none when the audio's
// length decides.
std::optional<milliseconds> fixed_length() {
  nlohmann::json state = sim::read_state();
  auto it = state.find("speechDurationMs");
  if (it != state.end() && it->is_number() && it->get<double>() >= 0)
    return milliseconds(static_cast<long long>(std::min(it->get<double>(), 1e12)));
  return std::nullopt;
}

} // namespace

// Renders each utterance's text on a thread of its own, so that a long text never holds the
// loop's thread, and posts the length to the loop. Only the latest text waits: a start that
// replaces an utterance not yet measured takes its place. The thread ends with the synthesizer.
class NSSpeechSynthesizer::Meter {
public:
  Meter() : thread_([this] { run(); }) {}
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;
  ~Meter() {
    {
      std::lock_guard guard(lock_);
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void measure(std::weak_ptr<NSSpeechSynthesizer> synthesizer,
               std::shared_ptr<cf::MainRunLoop> loop, std::uint64_t generation, std::string text) {
    {
      std::lock_guard guard(lock_);
      job_ = Job{std::move(synthesizer), std::move(loop), generation, std::move(text)};
    }
    wake_.notify_one();
  }

private:
  struct Job {
    std::weak_ptr<NSSpeechSynthesizer> synthesizer;
    std::shared_ptr<cf::MainRunLoop> loop;
    std::uint64_t generation;
    std::string text;
  };

  void run() {
    std::unique_lock guard(lock_);
    while (true) {
      wake_.wait(guard, [this] { return ending_ || job_; });
      if (ending_)
        return;
      Job job = std::move(*job_);
      job_.reset();
      guard.unlock();
      milliseconds length = speech_audio_length(job.text);
      job.loop->post([weak = std::move(job.synthesizer), generation = job.generation, length] {
        if (auto self = weak.lock())
          self->measured(generation, length);
      });
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Job> job_;
  bool ending_ = false;
  std::thread thread_;
};

std::shared_ptr<NSSpeechSynthesizer>
NSSpeechSynthesizer::initWithVoice(std::shared_ptr<cf::MainRunLoop> loop,
                                   std::optional<std::string> /*voice: one voice speaks all*/) {
  if (!loop)
    fatal("a speech synthesizer needs the main run loop");
  return std::make_shared<NSSpeechSynthesizer>(Passkey{}, std::move(loop));
}

NSSpeechSynthesizer::NSSpeechSynthesizer(Passkey, std::shared_ptr<cf::MainRunLoop> loop)
    : loop_(std::move(loop)) {}

NSSpeechSynthesizer::~NSSpeechSynthesizer() {
  // A synthesizer that goes while speaking falls silent; its timer must not outlive it. Only on
  // the loop's thread may the timer be touched; elsewhere the loop has closed, and the timer with
  // it, or will find the synthesizer gone.
  if (end_timer_ && loop_->on_loop_thread())
    end_timer_->invalidate();
  meter_.reset(); // waits for a rendering under way
}

void NSSpeechSynthesizer::setDelegate(std::weak_ptr<NSSpeechSynthesizerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

bool NSSpeechSynthesizer::startSpeakingString(std::string_view text) {
  sim::append_log({{"api", "speech.start"}, {"text", std::string(text)}});
  if (sim::state_bool("speechStartFails", false))
    return false;
  stop_utterance();
  phase_ = Phase::speaking;
  ++generation_;
  if (std::optional<milliseconds> fixed = fixed_length()) {
    length_known_ = true;
    remaining_ = *fixed;
    schedule_end();
    return true;
  }
  length_known_ = false;
  spoken_ = milliseconds(0);
  resumed_at_ = std::chrono::steady_clock::now();
  if (!meter_)
    meter_ = std::make_unique<Meter>();
  meter_->measure(weak_from_this(), loop_, generation_, std::string(text));
  return true;
}

void NSSpeechSynthesizer::measured(std::uint64_t generation, milliseconds length) {
  if (generation != generation_ || phase_ == Phase::idle || length_known_)
    return;
  length_known_ = true;
  milliseconds spoken = spoken_;
  if (phase_ == Phase::speaking)
    spoken +=
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - resumed_at_);
  remaining_ = std::max(milliseconds(0), length - spoken);
  if (phase_ == Phase::speaking)
    schedule_end();
}

void NSSpeechSynthesizer::stopSpeaking() {
  sim::append_log({{"api", "speech.stop"}});
  stop_utterance();
}

void NSSpeechSynthesizer::pauseSpeakingAtBoundary(NSSpeechBoundary /*boundary*/) {
  sim::append_log({{"api", "speech.pause"}});
  if (phase_ != Phase::speaking)
    return;
  auto spoken =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - resumed_at_);
  if (length_known_) {
    remaining_ = std::max(milliseconds(0), remaining_ - spoken);
    end_timer_->invalidate();
    end_timer_.reset();
  } else {
    spoken_ += spoken;
  }
  phase_ = Phase::paused;
}

void NSSpeechSynthesizer::continueSpeaking() {
  sim::append_log({{"api", "speech.continue"}});
  if (phase_ != Phase::paused)
    return;
  phase_ = Phase::speaking;
  if (length_known_)
    schedule_end();
  else
    resumed_at_ = std::chrono::steady_clock::now();
}

std::vector<std::string> NSSpeechSynthesizer::availableVoices() {
  std::vector<std::string> voices(std::begin(kSystemVoices), std::end(kSystemVoices));
  for (std::string& provided : avfaudio::provider_voice_identifiers())
    voices.push_back(std::move(provided));
  return voices;
}

void NSSpeechSynthesizer::schedule_end() {
  resumed_at_ = std::chrono::steady_clock::now();
  std::weak_ptr<NSSpeechSynthesizer> weak = weak_from_this();
  end_timer_ = loop_->schedule_timer(remaining_, false, [weak] {
    if (auto self = weak.lock()) {
      self->end_timer_.reset();
      self->phase_ = Phase::idle;
      self->post_report(true);
    }
  });
}

void NSSpeechSynthesizer::stop_utterance() {
  if (phase_ == Phase::idle)
    return;
  if (end_timer_) {
    end_timer_->invalidate();
    end_timer_.reset();
  }
  phase_ = Phase::idle;
  post_report(false);
}

void NSSpeechSynthesizer::post_report(bool finished) {
  std::weak_ptr<NSSpeechSynthesizer> weak = weak_from_this();
  loop_->post([weak, finished] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto delegate = self->delegate_.lock())
      delegate->speechSynthesizer_didFinishSpeaking(*self, finished);
  });
}

} // namespace platform::appkit
