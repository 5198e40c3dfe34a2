// Making the unit, its voices and its output bus, and the probe that both depend on: the unit
// and the voice exist exactly while the host listens.
#include "listening_host.h"

#include "bindings/audio_unit_factory.h"
#include "bindings/virtual_synth_audio_unit.h"
#include "lib.h"

#include "platform/system/paths.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace virtual_synth {
namespace {

namespace pa = platform::avfaudio;
using testing::ListeningHost;

constexpr pa::AudioComponentDescription kDescription{.componentType =
                                                         pa::kAudioUnitType_SpeechSynthesizer};

enum class Host { NoContainer, NotListening, StoppedListening, BacklogFull };

struct AbsentCase {
  const char* name;
  Host host;
};

class WithoutHost : public ::testing::TestWithParam<AbsentCase> {
protected:
  void SetUp() override {
    if (GetParam().host == Host::NotListening)
      testing::make_group_container();
    if (GetParam().host == Host::StoppedListening)
      ListeningHost().stop();
    // A host that listens but has no room for another connection refuses it at once, as a Mac's
    // socket does; the caller is never held until the host accepts.
    if (GetParam().host == Host::BacklogFull)
      waiting = host.emplace().fill_backlog();
  }
  sim::testing::SimRoot root;
  std::optional<ListeningHost> host;
  std::vector<platform::UniqueFd> waiting;
};

TEST_P(WithoutHost, CreateGivesTheErrorOfTheDomainWithCode1) {
  platform::foundation::NSErrorRef error;
  EXPECT_EQ(create_audio_unit(&error, kDescription), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), "com.orvenworks.zol.Speechsink");
  EXPECT_EQ(error->code(), 1);
  EXPECT_TRUE(error->userInfo().empty());
  EXPECT_EQ(create_audio_unit(nullptr, kDescription), nullptr) << "a null pointer is left alone";

  AudioUnitFactory factory;
  platform::foundation::NSErrorRef through_factory;
  EXPECT_EQ(factory.createAudioUnitWithComponentDescription(kDescription, &through_factory),
            nullptr);
  ASSERT_NE(through_factory, nullptr);
  EXPECT_EQ(through_factory->domain(), error->domain());
}

TEST_P(WithoutHost, TheProbeAnswersFalse) { EXPECT_FALSE(is_server_active()); }

INSTANTIATE_TEST_SUITE_P(Hosts, WithoutHost,
                         ::testing::Values(AbsentCase{"NoGroupContainer", Host::NoContainer},
                                           AbsentCase{"NobodyListening", Host::NotListening},
                                           AbsentCase{"ListenerGone", Host::StoppedListening},
                                           AbsentCase{"BacklogFull", Host::BacklogFull}),
                         sim::testing::CaseName{});

TEST(CreateAudioUnit, LeavesTheErrorPointerAloneWhenItMakesTheUnit) {
  sim::testing::SimRoot root;
  ListeningHost host;
  auto untouched = platform::foundation::NSError::errorWithDomain("untouched", 7);
  platform::foundation::NSErrorRef error = untouched;
  auto unit = create_audio_unit(&error, kDescription);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(error, untouched);
  EXPECT_EQ(unit->componentDescription().componentType, pa::kAudioUnitType_SpeechSynthesizer);
  ASSERT_TRUE(host.has_pending_connection()) << "the probe connected";
  EXPECT_EQ(testing::read_to_end(host.accept().get()), "") << "and closed without data";
  EXPECT_FALSE(host.has_pending_connection());
}

TEST(CreateAudioUnit, HasOneOutputBusOfMono48kHzFloatDeinterleaved) {
  sim::testing::SimRoot root;
  ListeningHost host;
  auto unit = create_audio_unit(nullptr, kDescription);
  ASSERT_NE(unit, nullptr);
  auto busses = unit->outputBusses();
  ASSERT_NE(busses, nullptr);
  ASSERT_EQ(busses->count(), 1u);
  EXPECT_EQ(busses->busType(), pa::AUAudioUnitBusType::Output);
  EXPECT_EQ(busses->ownerAudioUnit(), unit);
  const auto& format = busses->objectAtIndexedSubscript(0)->format();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->sampleRate(), 48000.0);
  EXPECT_EQ(format->channelCount(), 1u);
  EXPECT_EQ(format->channelLayout().layoutTag(), 0x640001u);
  EXPECT_EQ(format->commonFormat(), pa::AVAudioCommonFormat::PCMFormatFloat32);
  EXPECT_FALSE(format->isInterleaved());
}

TEST(SpeechVoices, OfferTheVirtualVoiceExactlyWhileTheHostListens) {
  sim::testing::SimRoot root;
  ListeningHost host;
  auto unit =
      std::static_pointer_cast<VirtualSynthAudioUnit>(create_audio_unit(nullptr, kDescription));
  ASSERT_NE(unit, nullptr);
  auto voices = unit->speechVoices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].name, "Zolmara Virtual Speech Synthesizer");
  EXPECT_EQ(voices[0].identifier, "Voice");
  EXPECT_EQ(voices[0].primaryLanguages, std::vector<std::string>{"en-US"});
  EXPECT_EQ(voices[0].supportedLanguages, std::vector<std::string>{"en-US"});
  host.stop();
  EXPECT_TRUE(unit->speechVoices().empty());
  ListeningHost again;
  EXPECT_EQ(unit->speechVoices().size(), 1u);
}

// A socket path of 104 bytes or more fits no macOS socket address; this machine's would take it.
struct LengthCase {
  const char* name;
  std::size_t length;
  bool listens;
};

class ProbePathLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ProbePathLength, AnswersWhetherTheHostListensOnlyForPathsThatFit) {
  sim::testing::SimRoot root;
  // A simulation root deep enough that the socket path has the case's length.
  const std::size_t rest = testing::make_group_container().size() - root.path().size();
  ASSERT_LT(root.path().size() + 1 + rest, GetParam().length);
  std::string deeper =
      root.path() + "/" + std::string(GetParam().length - root.path().size() - 1 - rest, 'd');
  ::setenv("ZOL_SIM_ROOT", deeper.c_str(), 1);
  std::string path = testing::make_group_container();
  ASSERT_EQ(path.size(), GetParam().length);
  ListeningHost host(path);
  EXPECT_EQ(is_server_active(), GetParam().listens);
  EXPECT_EQ(create_audio_unit(nullptr, kDescription) != nullptr, GetParam().listens);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProbePathLength,
                         ::testing::Values(LengthCase{"Fits103", 103, true},
                                           LengthCase{"TooLong104", 104, false},
                                           LengthCase{"TooLong107", 107, false}),
                         sim::testing::CaseName{});

} // namespace
} // namespace virtual_synth
