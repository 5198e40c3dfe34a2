#include "audio_unit.h"

#include "socket_path.h"
#include "ssml_line.h"

#include "platform/system/fatal.h"
#include "platform/system/fd_io.h"
#include "platform/system/thread_name.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>

namespace virtual_synth {

namespace pa = platform::avfaudio;

namespace {

constexpr std::string_view kVoiceName = "Zolmara Virtual Speech Synthesizer";
constexpr std::string_view kVoiceIdentifier = "Voice";
constexpr std::string_view kVoiceLanguage = "en-US";

// What one waiter thread owns: the utterance's connection, its request, and handles on the slot
// and the flag.
struct Waiter {
  platform::UniqueFd connection;
  pa::ProviderRequestRef request;
  std::shared_ptr<UtteranceSlot> slot;
  std::shared_ptr<CompletionFlag> flag;
};

void* wait_for_host(void* argument) {
  std::unique_ptr<Waiter> waiter(static_cast<Waiter*>(argument));
  platform::set_thread_name("vsynth waiter");
  // A byte, end of stream or a failure all end the wait; the byte's value is not looked at.
  char byte;
  while (::recv(waiter->connection.get(), &byte, 1, 0) < 0 && errno == EINTR) {
  }
  waiter->slot->end_if_current(*waiter->request, *waiter->flag);
  return nullptr;
}

void start_waiter(std::unique_ptr<Waiter> waiter) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = ::pthread_create(&thread, &attributes, wait_for_host, waiter.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0)
    platform::fatal("failed to spawn thread");
  waiter.release(); // the thread owns it now
}

} // namespace

std::vector<pa::AVSpeechSynthesisProviderVoice> AudioUnit::speech_voices() const {
  if (!is_server_active())
    return {};
  std::vector<std::string> languages{std::string(kVoiceLanguage)};
  return {pa::AVSpeechSynthesisProviderVoice{.name = std::string(kVoiceName),
                                             .identifier = std::string(kVoiceIdentifier),
                                             .primaryLanguages = languages,
                                             .supportedLanguages = languages}};
}

void AudioUnit::synthesize_speech_request(pa::ProviderRequestRef request) {
  auto path = socket_path();
  platform::UniqueFd connection = path ? connect_to_host(*path) : platform::UniqueFd();
  if (!connection) {
    utterance_->end_unreachable(*is_finished_);
    return;
  }
  platform::UniqueFd duplicate(::fcntl(connection.get(), F_DUPFD_CLOEXEC, 3));
  if (!duplicate)
    platform::fatal("cannot duplicate the host connection");
  if (interleaving != nullptr)
    interleaving->connected();
  utterance_->start(Utterance{request, std::move(duplicate)}, *is_finished_);

  // A host that has gone makes the send fail (never raise SIGPIPE); the rest is then not sent and
  // the waiter, finding the connection closed, ends the utterance.
  platform::send_all(connection.get(), ssml_line(request->ssmlRepresentation()));

  start_waiter(std::make_unique<Waiter>(
      Waiter{std::move(connection), std::move(request), utterance_, is_finished_}));
}

void AudioUnit::cancel_speech_request() {
  if (interleaving != nullptr)
    interleaving->cancelling();
  utterance_->cancel(*is_finished_);
}

} // namespace virtual_synth
