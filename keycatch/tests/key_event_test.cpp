#include "key_event.h"

#include "sim/testing/case_name.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using internal_ipc::MacosHidInputValue;
using keycatch::KeyEvent;

struct FilterCase {
  const char* name;
  MacosHidInputValue value;
  std::optional<KeyEvent> event;
};

class KeyEventFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(KeyEventFilter, KeepsKeysAndDropsTheRest) {
  EXPECT_EQ(keycatch::key_event_from(GetParam().value), GetParam().event);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeyEventFilter,
    testing::Values(FilterCase{"KeyADown", {7, 4, 1}, KeyEvent{7, 4, false}},
                    FilterCase{"KeyAUp", {7, 4, 0}, KeyEvent{7, 4, true}},
                    FilterCase{"KeyboardUsageZero", {7, 0, 1}, KeyEvent{7, 0, false}},
                    FilterCase{"NegativeValueIsDown", {7, 2, -1}, KeyEvent{7, 2, false}},
                    FilterCase{"LeftControlDown", {7, 0xE0, 1}, KeyEvent{7, 0xE0, false}},
                    FilterCase{"ErrorRollOverDropped", {7, 1, 1}, std::nullopt},
                    FilterCase{"KeyboardNoUsageDropped", {7, 0xFFFFFFFF, 1}, std::nullopt},
                    FilterCase{"ConsumerDown", {12, 0xE9, 1}, KeyEvent{12, 0xE9, false}},
                    FilterCase{"ConsumerUsageOneUp", {12, 1, 0}, KeyEvent{12, 1, true}},
                    FilterCase{"AppleVendorTopCaseDown", {255, 3, 1}, KeyEvent{255, 3, false}},
                    FilterCase{"AppleVendorKeyboardLargestUsage",
                               {65281, 0xFFFFFFFF, 1},
                               KeyEvent{65281, 0xFFFFFFFF, false}},
                    FilterCase{"GenericDesktopDropped", {1, 6, 1}, std::nullopt},
                    FilterCase{"LedPageDropped", {8, 1, 1}, std::nullopt},
                    FilterCase{"PageZeroDropped", {0, 4, 1}, std::nullopt},
                    FilterCase{"PageFF00Dropped", {65280, 4, 1}, std::nullopt},
                    FilterCase{"KeyboardPageInHighBitsDropped", {0x10007, 4, 1}, std::nullopt}),
    sim::testing::CaseName());

TEST(KeyEventType, NamesEachPage) {
  EXPECT_EQ(keycatch::event_type(7), "hid");
  EXPECT_EQ(keycatch::event_type(12), "hidConsumer");
  EXPECT_EQ(keycatch::event_type(255), "appleVendorTopCase");
  EXPECT_EQ(keycatch::event_type(65281), "appleVendorKeyboard");
  EXPECT_EQ(keycatch::event_type(1), "hid");
}

} // namespace
