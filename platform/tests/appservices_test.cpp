#include "platform/appservices/accessibility.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>

namespace {

using platform::appservices::AXIsProcessTrustedWithOptions;
using platform::appservices::kAXTrustedCheckOptionPrompt;

TEST(Accessibility, AnswersTheTrustAndPromptsOnlyWhenAskedAndUntrusted) {
  struct Case {
    const char* trusted; // state value, or nullptr for the default
    bool prompt;
    bool answer;
    bool prompted;
  };
  const Case cases[] = {
      {nullptr, true, true, false}, {"true", true, true, false},    {"false", false, false, false},
      {"false", true, false, true}, {"\"no\"", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.trusted ? c.trusted : "default") << " " << c.prompt);
    sim::testing::SimRoot root;
    if (c.trusted != nullptr)
      root.set_state("accessibilityTrusted", c.trusted);
    EXPECT_EQ(AXIsProcessTrustedWithOptions({{std::string(kAXTrustedCheckOptionPrompt), c.prompt}}),
              c.answer);
    std::string log = root.read_file("/sim/log.jsonl");
    EXPECT_EQ(log,
              c.prompted ? "{\"api\":\"AXIsProcessTrustedWithOptions\",\"prompt\":true}\n" : "");
  }
}

TEST(Accessibility, NoOptionsMeansNoPrompt) {
  sim::testing::SimRoot root;
  root.set_state("accessibilityTrusted", "false");
  EXPECT_FALSE(AXIsProcessTrustedWithOptions({}));
  EXPECT_EQ(root.read_file("/sim/log.jsonl"), "");
}

} // namespace
