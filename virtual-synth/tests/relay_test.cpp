// The relay of utterances to the host: the exact line, the ends of an utterance (answer, close,
// cancel), the completion flag across overlapping and equal requests, and the interleavings of a
// new request with a late answer and with a cancel.
#include "listening_host.h"

#include "bindings/virtual_synth_audio_unit.h"
#include "lib.h"
#include "ssml_line.h"

#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace virtual_synth {
namespace {

namespace pa = platform::avfaudio;
using testing::answer;
using testing::ListeningHost;
using testing::read_line;
using testing::read_to_end;

constexpr pa::AudioUnitRenderActionFlags kSomeFlags = 5;

std::shared_ptr<VirtualSynthAudioUnit> make_unit() {
  auto unit = create_audio_unit(nullptr, {.componentType = pa::kAudioUnitType_SpeechSynthesizer});
  if (!unit)
    platform::fatal("no unit while the host listens");
  return std::static_pointer_cast<VirtualSynthAudioUnit>(unit);
}

pa::ProviderRequestRef request(std::string ssml, std::string voice = "Voice") {
  return pa::AVSpeechSynthesisProviderRequest::initWithSSMLRepresentation(
      std::move(ssml), pa::AVSpeechSynthesisProviderVoice{.name = "",
                                                          .identifier = std::move(voice),
                                                          .primaryLanguages = {},
                                                          .supportedLanguages = {}});
}

// The action flags after one render call that starts from kSomeFlags.
pa::AudioUnitRenderActionFlags rendered_flags(VirtualSynthAudioUnit& unit) {
  pa::AudioUnitRenderActionFlags flags = kSomeFlags;
  pa::OwnedAudioBufferList list(0);
  pa::AudioTimeStamp time{};
  unit.internalRenderBlock()(&flags, &time, 512, 0, list.get(), nullptr, nullptr);
  return flags;
}

bool complete(VirtualSynthAudioUnit& unit) {
  return rendered_flags(unit) == pa::kAudioOfflineUnitRenderAction_Complete;
}

// Waits until the render block reports the end, which a waiter thread brings about.
bool becomes_complete(VirtualSynthAudioUnit& unit) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!complete(unit)) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}

class Relay : public ::testing::Test {
protected:
  sim::testing::SimRoot root;
  ListeningHost host;
  std::shared_ptr<VirtualSynthAudioUnit> unit = make_unit();
  platform::UniqueFd probe = host.accept(); // made by the unit's creation, and closed at once

  // A synthesize call and the host's side of its connection, the line read.
  platform::UniqueFd speak(const std::string& ssml, const std::string& voice = "Voice") {
    unit->synthesizeSpeechRequest(request(ssml, voice));
    platform::UniqueFd connection = host.accept();
    EXPECT_EQ(read_line(connection.get()), ssml_line(ssml));
    return connection;
  }
};

TEST_F(Relay, SendsOneLineWithTheEscapesAndNothingMore) {
  const std::string ssml =
      std::string("<speak>say \"a\\b\"\t\n\x01 caf\xc3\xa9 \xf0\x9f\x99\x82 a/b") +
      std::string(1, '\0') + "after NUL</speak>";
  unit->synthesizeSpeechRequest(request(ssml));
  platform::UniqueFd connection = host.accept();
  unit->cancelSpeechRequest(); // the sending side shuts: the host reads all there is
  EXPECT_EQ(read_to_end(connection.get()),
            "{\"ssml\":\"<speak>say \\\"a\\\\b\\\"\\t\\n\\u0001 caf\xc3\xa9 \xf0\x9f\x99\x82 a/b"
            "\\u0000after NUL</speak>\"}\n");
}

enum class HostEnd { WritesAByte, Closes, Cancelled };

struct EndCase {
  const char* name;
  HostEnd end;
};

class UtteranceEnd : public Relay, public ::testing::WithParamInterface<EndCase> {};

TEST_P(UtteranceEnd, CompletesTheRenderingUntilTheNextUtteranceStarts) {
  platform::UniqueFd connection = speak("<speak>one</speak>");
  EXPECT_EQ(rendered_flags(*unit), kSomeFlags);
  switch (GetParam().end) {
  case HostEnd::WritesAByte:
    answer(connection.get());
    break;
  case HostEnd::Closes:
    connection.reset();
    break;
  case HostEnd::Cancelled:
    unit->cancelSpeechRequest();
    EXPECT_TRUE(complete(*unit)) << "a cancel completes the utterance before it returns";
    EXPECT_EQ(read_to_end(connection.get()), "") << "the host reads end of stream right away";
    break;
  }
  EXPECT_TRUE(becomes_complete(*unit));
  EXPECT_TRUE(complete(*unit)) << "it stays complete";

  platform::UniqueFd next = speak("<speak>two</speak>");
  EXPECT_EQ(rendered_flags(*unit), kSomeFlags);
  answer(next.get());
  EXPECT_TRUE(becomes_complete(*unit));
}

INSTANTIATE_TEST_SUITE_P(Ends, UtteranceEnd,
                         ::testing::Values(EndCase{"HostWritesAByte", HostEnd::WritesAByte},
                                           EndCase{"HostCloses", HostEnd::Closes},
                                           EndCase{"Cancel", HostEnd::Cancelled}),
                         sim::testing::CaseName{});

TEST_F(Relay, TheEarlierUtterancesLateAnswerLeavesTheFlagAlone) {
  platform::UniqueFd first = speak("<speak>first</speak>");
  platform::UniqueFd second = speak("<speak>second</speak>");
  answer(first.get());
  EXPECT_EQ(read_to_end(first.get()), "") << "the first waiter has ended";
  EXPECT_EQ(rendered_flags(*unit), kSomeFlags);
  answer(second.get());
  EXPECT_TRUE(becomes_complete(*unit));
}

struct EqualityCase {
  const char* name;
  const char* later_ssml;
  const char* later_voice;
  bool ends_the_later;
};

class RequestEquality : public Relay, public ::testing::WithParamInterface<EqualityCase> {};

TEST_P(RequestEquality, TheEarlierAnswerEndsAnEqualLaterRequestOnly) {
  platform::UniqueFd earlier = speak("<speak>same</speak>", "Voice");
  platform::UniqueFd later = speak(GetParam().later_ssml, GetParam().later_voice);
  answer(earlier.get());
  EXPECT_EQ(read_to_end(earlier.get()), "") << "the earlier waiter has ended";
  EXPECT_EQ(complete(*unit), GetParam().ends_the_later);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestEquality,
    ::testing::Values(EqualityCase{"SameSsmlAndVoice", "<speak>same</speak>", "Voice", true},
                      EqualityCase{"OtherSsml", "<speak>other</speak>", "Voice", false},
                      EqualityCase{"OtherVoice", "<speak>same</speak>", "Other", false}),
    sim::testing::CaseName{});

TEST_F(Relay, CancelWithNothingStoredOnlySetsTheFlag) {
  unit->cancelSpeechRequest();
  EXPECT_TRUE(complete(*unit));
  EXPECT_FALSE(host.has_pending_connection());
}

enum class Unreachable { StoppedListening, BacklogFull };

struct UnreachableCase {
  const char* name;
  Unreachable how;
};

class UnreachableHost : public Relay, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableHost, EndsTheNewUtteranceAtOnce) {
  platform::UniqueFd earlier = speak("<speak>earlier</speak>");
  std::vector<platform::UniqueFd> waiting;
  if (GetParam().how == Unreachable::StoppedListening)
    host.stop();
  else
    waiting = host.fill_backlog(); // refused at once, as on a Mac, rather than held
  unit->synthesizeSpeechRequest(request("<speak>unheard</speak>"));
  EXPECT_TRUE(complete(*unit)) << "nothing would ever end it";
  // The earlier utterance was taken out with it: its late answer changes nothing.
  answer(earlier.get());
  EXPECT_EQ(read_to_end(earlier.get()), "");
  EXPECT_TRUE(complete(*unit));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, UnreachableHost,
    ::testing::Values(UnreachableCase{"ListenerGone", Unreachable::StoppedListening},
                      UnreachableCase{"BacklogFull", Unreachable::BacklogFull}),
    sim::testing::CaseName{});

TEST(RelayFirst, AFirstUtteranceThatCannotReachTheHostEndsAtOnce) {
  sim::testing::SimRoot root;
  ListeningHost host;
  auto unit = make_unit();
  host.stop(); // the probe's connection goes with the listener
  unit->synthesizeSpeechRequest(request("<speak>unheard</speak>"));
  EXPECT_TRUE(complete(*unit));
}

// Holds one call at a hook until the test lets it go on.
class Gate {
public:
  void reach_and_wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  void wait_reached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reached_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

// The step at which a hook runs the test's own code on the calling thread.
class AtConnected : public Interleaving {
public:
  explicit AtConnected(std::function<void()> step) : step_(std::move(step)) {}
  void connected() override { step_(); }

private:
  std::function<void()> step_;
};

class HoldCancel : public Interleaving {
public:
  Gate gate;
  void cancelling() override { gate.reach_and_wait(); }
};

TEST_F(Relay, ALateAnswerWhileANewerUtteranceConnectsNeverEndsIt) {
  platform::UniqueFd first = speak("<speak>first</speak>");
  // The newer request has connected but not yet taken the slot when the first one's answer
  // arrives and its waiter ends the first utterance.
  AtConnected hook([&] {
    answer(first.get());
    EXPECT_EQ(read_to_end(first.get()), "") << "the first waiter has ended";
  });
  unit->native().interleaving = &hook;
  unit->synthesizeSpeechRequest(request("<speak>second</speak>"));
  unit->native().interleaving = nullptr;
  platform::UniqueFd second = host.accept();
  EXPECT_EQ(rendered_flags(*unit), kSomeFlags) << "the second utterance has not been answered";
  answer(second.get());
  EXPECT_TRUE(becomes_complete(*unit));
}

TEST_F(Relay, ACancelRacingANewRequestNeverLeavesAnUtteranceThatDoesNotEnd) {
  // The cancel starts, then the new request runs to its end, then the cancel goes on.
  HoldCancel hook;
  unit->native().interleaving = &hook;
  std::thread cancel([&] { unit->cancelSpeechRequest(); });
  hook.gate.wait_reached();
  unit->synthesizeSpeechRequest(request("<speak>new</speak>"));
  platform::UniqueFd connection = host.accept();
  hook.gate.release();
  cancel.join();
  unit->native().interleaving = nullptr;
  EXPECT_EQ(read_to_end(connection.get()), ssml_line("<speak>new</speak>"))
      << "the cancel took the new utterance";
  connection.reset();
  EXPECT_TRUE(complete(*unit)) << "the cancelled utterance must end";
}

TEST_F(Relay, AHostGoneBeforeTheLineIsSentNeverEndsTheExtension) {
  // The host takes the connection and closes it before the line goes out: the send fails with
  // EPIPE instead of raising SIGPIPE, and the waiter ends the utterance.
  AtConnected hook([&] { host.accept(); });
  unit->native().interleaving = &hook;
  unit->synthesizeSpeechRequest(request("<speak>to nobody</speak>"));
  unit->native().interleaving = nullptr;
  EXPECT_TRUE(becomes_complete(*unit));
}

} // namespace
} // namespace virtual_synth
