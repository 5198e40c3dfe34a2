#include "key_event.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using internal_ipc::MacosHidInputValue;
using keycatch::KeyEvent;

struct FilterCase {
  MacosHidInputValue value;
  std::optional<KeyEvent> event;
};

class KeyEventFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(KeyEventFilter, KeepsKeysAndDropsTheRest) {
  EXPECT_EQ(keycatch::key_event_from(GetParam().value), GetParam().event);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeyEventFilter,
    testing::Values(FilterCase{{7, 4, 1}, KeyEvent{7, 4, false}},
                    FilterCase{{7, 4, 0}, KeyEvent{7, 4, true}},
                    FilterCase{{7, 0, 1}, KeyEvent{7, 0, false}},
                    FilterCase{{7, 2, -1}, KeyEvent{7, 2, false}},
                    FilterCase{{7, 0xE0, 1}, KeyEvent{7, 0xE0, false}},
                    FilterCase{{7, 1, 1}, std::nullopt},
                    FilterCase{{7, 0xFFFFFFFF, 1}, std::nullopt},
                    FilterCase{{12, 0xE9, 1}, KeyEvent{12, 0xE9, false}},
                    FilterCase{{12, 1, 0}, KeyEvent{12, 1, true}},
                    FilterCase{{255, 3, 1}, KeyEvent{255, 3, false}},
                    FilterCase{{65281, 0xFFFFFFFF, 1}, KeyEvent{65281, 0xFFFFFFFF, false}},
                    FilterCase{{1, 6, 1}, std::nullopt}, FilterCase{{8, 1, 1}, std::nullopt},
                    FilterCase{{0, 4, 1}, std::nullopt}, FilterCase{{65280, 4, 1}, std::nullopt},
                    FilterCase{{0x10007, 4, 1}, std::nullopt}));

TEST(KeyEventType, NamesEachPage) {
  EXPECT_EQ(keycatch::event_type(7), "hid");
  EXPECT_EQ(keycatch::event_type(12), "hidConsumer");
  EXPECT_EQ(keycatch::event_type(255), "appleVendorTopCase");
  EXPECT_EQ(keycatch::event_type(65281), "appleVendorKeyboard");
  EXPECT_EQ(keycatch::event_type(1), "hid");
}

} // namespace
