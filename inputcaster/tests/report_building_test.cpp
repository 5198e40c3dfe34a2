#include "report_building.h"

#include "report_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace inputcaster;

std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> span) {
  return {span.begin(), span.end()};
}

using inputcaster::testing::keyboard_bytes;

TEST(KeyboardReport, SetsModifierBitsAndFillsSlotsInPressOrder) {
  struct Case {
    std::vector<std::uint8_t> modifiers;
    std::vector<std::uint8_t> keys;
    std::uint8_t bits;
    std::vector<std::uint16_t> slots;
  };
  const Case cases[] = {
      {{}, {}, 0x00, {}},
      {{1}, {0x04}, 0x02, {0x04}},
      {{7, 0, 5}, {}, 0xA1, {}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, {0x06, 0x04}, 0xFF, {0x06, 0x04}},
      {{}, {0x04, 0x00, 0x06}, 0x00, {0x04, 0x06}}, // usage 0 takes no slot
      {{}, {0x04, 0x04}, 0x00, {0x04}},             // a usage stands in one slot only
  };
  for (const Case& c : cases) {
    auto report = build_keyboard_report(c.modifiers, c.keys);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(bytes_of(report->bytes()), keyboard_bytes(c.bits, c.slots));
  }
}

TEST(KeyboardReport, ThirtyThirdKeyIsTooMany) {
  std::vector<std::uint8_t> keys;
  for (std::uint8_t u = 0x04; u < 0x04 + 32; ++u)
    keys.push_back(u);
  keys.push_back(0); // no slot needed
  auto full = build_keyboard_report({}, keys);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->key(31), 0x04 + 31);
  keys.push_back(0x30);
  auto over = build_keyboard_report({}, keys);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "too many keys");
}

template <typename Report> void expect_key_slot_report(std::uint8_t id) {
  std::vector<std::uint16_t> keys{0xE9, 0x1CB, 0};
  auto report = build_key_slot_report<Report>(keys);
  ASSERT_TRUE(report.has_value());
  std::vector<std::uint8_t> expected(65, 0);
  expected[0] = id;
  expected[1] = 0xE9;
  expected[3] = 0xCB;
  expected[4] = 0x01;
  EXPECT_EQ(bytes_of(report->bytes()), expected);

  std::vector<std::uint16_t> many;
  for (std::uint16_t u = 1; u <= 33; ++u)
    many.push_back(u);
  auto over = build_key_slot_report<Report>(many);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "too many keys");
  many.pop_back();
  EXPECT_TRUE(build_key_slot_report<Report>(many).has_value());
}

TEST(KeySlotReports, CarryTheirIdAndLittleEndianSlots) {
  expect_key_slot_report<kvhc::ConsumerInputReport>(2);
  expect_key_slot_report<kvhc::AppleVendorTopCaseInputReport>(3);
  expect_key_slot_report<kvhc::AppleVendorKeyboardInputReport>(4);
}

} // namespace
