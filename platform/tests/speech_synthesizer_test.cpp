// The speech synthesizer without sound: which reports reach the delegate, in which order, and
// never inside the call that caused them; what it logs; how long an utterance's audio lasts.
#include "platform/appkit/speech_synthesizer.h"

#include "../appkit/speech_audio_length.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace appkit = platform::appkit;
namespace cf = platform::cf;
using namespace std::chrono_literals;

struct Recorder final : appkit::NSSpeechSynthesizerDelegate {
  std::vector<bool> reports;
  void speechSynthesizer_didFinishSpeaking(appkit::NSSpeechSynthesizer&, bool finished) override {
    reports.push_back(finished);
  }
};

struct Fixture {
  sim::testing::SimRoot root;
  std::shared_ptr<cf::PumpedRunLoop> loop = cf::PumpedRunLoop::make();
  std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
  std::shared_ptr<appkit::NSSpeechSynthesizer> synth;

  // `duration_ms` null: each utterance lasts as long as espeak-ng's audio of its text.
  explicit Fixture(const char* duration_ms) {
    if (duration_ms != nullptr)
      root.set_state("speechDurationMs", duration_ms);
    synth = appkit::NSSpeechSynthesizer::initWithVoice(loop, std::nullopt);
    synth->setDelegate(delegate);
  }
  // Turns the loop until `count` reports have come, then a few turns more, in which an end that
  // is due now would be reported.
  void pump_reports(std::size_t count) {
    loop->pump_until([&] { return delegate->reports.size() >= count; }, 10s);
    for (int i = 0; i < 3; ++i)
      loop->pump(10ms);
  }
};

struct ReportCase {
  const char* name;
  const char* duration_ms;
  std::function<void(appkit::NSSpeechSynthesizer&)> calls;
  std::vector<bool> reports;
};

class SpeechReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(SpeechReports, ComeOnTheLoopAfterTheCallsInTheOrderOfTheEnds) {
  Fixture f(GetParam().duration_ms);
  GetParam().calls(*f.synth);
  EXPECT_TRUE(f.delegate->reports.empty()) << "a report came inside a call";
  f.pump_reports(GetParam().reports.size());
  EXPECT_EQ(f.delegate->reports, GetParam().reports);
  EXPECT_FALSE(f.synth->isSpeaking());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechReports,
    ::testing::Values(
        ReportCase{
            "natural_end_reports_yes", "0", [](auto& s) { s.startSpeakingString("a"); }, {true}},
        ReportCase{"stop_while_speaking_reports_no",
                   "60000",
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.stopSpeaking();
                   },
                   {false}},
        ReportCase{"stop_while_paused_reports_no",
                   "60000",
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.pauseSpeakingAtBoundary(appkit::NSSpeechBoundary::immediate);
                     s.stopSpeaking();
                   },
                   {false}},
        ReportCase{"stop_when_idle_reports_nothing", "0", [](auto& s) { s.stopSpeaking(); }, {}},
        ReportCase{"a_new_start_stops_the_first_before_the_second_ends",
                   "0",
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.startSpeakingString("b");
                   },
                   {false, true}},
        ReportCase{"a_stopped_utterance_then_a_new_one",
                   "0",
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.stopSpeaking();
                     s.startSpeakingString("b");
                   },
                   {false, true}},
        // Without a fixed duration the length comes from the meter's thread after the start has
        // returned; a stop or a new start before it comes leaves it nothing to end.
        ReportCase{"measured_natural_end_reports_yes",
                   nullptr,
                   [](auto& s) { s.startSpeakingString("a"); },
                   {true}},
        ReportCase{"measured_stop_before_the_length_is_known_reports_no_once",
                   nullptr,
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.stopSpeaking();
                   },
                   {false}},
        ReportCase{"measured_new_start_before_the_length_is_known",
                   nullptr,
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.startSpeakingString("b");
                   },
                   {false, true}},
        ReportCase{"measured_pause_and_continue_before_the_length_is_known",
                   nullptr,
                   [](auto& s) {
                     s.startSpeakingString("a");
                     s.pauseSpeakingAtBoundary(appkit::NSSpeechBoundary::immediate);
                     s.continueSpeaking();
                   },
                   {true}}),
    sim::testing::CaseName{});

TEST(SpeechSynthesizer, APauseHoldsTheEndUntilContinue) {
  Fixture f("0");
  f.synth->startSpeakingString("a");
  f.synth->pauseSpeakingAtBoundary(appkit::NSSpeechBoundary::immediate);
  f.pump_reports(0);
  EXPECT_TRUE(f.delegate->reports.empty());
  EXPECT_TRUE(f.synth->isSpeaking());
  f.synth->continueSpeaking();
  f.pump_reports(1);
  EXPECT_EQ(f.delegate->reports, std::vector<bool>{true});
}

// A paused utterance whose length comes while it is paused still waits for continue.
TEST(SpeechSynthesizer, APauseHoldsAMeasuredEndUntilContinue) {
  Fixture f(nullptr);
  f.synth->startSpeakingString("a");
  f.synth->pauseSpeakingAtBoundary(appkit::NSSpeechBoundary::immediate);
  f.loop->pump(500ms); // one turn, which runs the length as it comes
  EXPECT_TRUE(f.delegate->reports.empty());
  EXPECT_TRUE(f.synth->isSpeaking());
  f.synth->continueSpeaking();
  f.pump_reports(1);
  EXPECT_EQ(f.delegate->reports, std::vector<bool>{true});
}

TEST(SpeechSynthesizer, ARefusedStartSpeaksNothingAndReportsNothing) {
  Fixture f("0");
  f.root.set_state("speechStartFails", "true");
  EXPECT_FALSE(f.synth->startSpeakingString("a"));
  EXPECT_FALSE(f.synth->isSpeaking());
  f.pump_reports(0);
  EXPECT_TRUE(f.delegate->reports.empty());
}

TEST(SpeechSynthesizer, LogsEachCallAsTheSystemWasAskedIt) {
  Fixture f("60000");
  f.synth->startSpeakingString("say \"hi\"\n\xc3\xa9");
  f.synth->pauseSpeakingAtBoundary(appkit::NSSpeechBoundary::word);
  f.synth->continueSpeaking();
  f.synth->stopSpeaking();
  EXPECT_EQ(f.root.read_file("/sim/log.jsonl"),
            "{\"api\":\"speech.start\",\"text\":\"say \\\"hi\\\"\\n\xc3\xa9\"}\n"
            "{\"api\":\"speech.pause\"}\n"
            "{\"api\":\"speech.continue\"}\n"
            "{\"api\":\"speech.stop\"}\n");
}

TEST(SpeechSynthesizer, AudioLastsLongerForLongerTextAndMarkupIsReadAsText) {
  auto word = appkit::speech_audio_length("hello");
  EXPECT_GT(word, 0ms);
  EXPECT_GT(appkit::speech_audio_length("hello, and a good evening to every one of you"), word);
  // Read as markup, this would be twenty seconds of silence.
  EXPECT_LT(appkit::speech_audio_length("<break time=\"20s\"/>"), 20s);
  EXPECT_EQ(appkit::speech_audio_length(""), 0ms);
}

} // namespace
