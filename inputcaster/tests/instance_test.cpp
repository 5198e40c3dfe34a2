#include "instance.h"

#include "fake_virtual_keyboard.h"
#include "report_bytes.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using inputcaster::Instance;
using inputcaster::KeyboardInput;
using inputcaster::MouseInput;
using inputcaster::WindowsInput;
using inputcaster::testing::FakeVirtualKeyboard;
using inputcaster::testing::Posted;

struct Fixture {
  std::shared_ptr<Posted> posted = std::make_shared<Posted>();
  Instance instance{std::make_unique<FakeVirtualKeyboard>(posted), 1};
};

using inputcaster::testing::keyboard_bytes;

struct Step {
  std::uint8_t usage;
  bool released;
};

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  std::size_t reports;
  std::vector<std::uint8_t> last_report;
  std::vector<std::uint8_t> keys;
};

TEST(InstanceKeyboard, HoldsKeysAndModifiersAndFiltersOptionShiftKeys) {
  const KeyCase cases[] = {
      {"shift then a", {{0xE1, false}, {0x04, false}}, 2, keyboard_bytes(0x02, {0x04}), {0x04}},
      {"release the middle key",
       {{0x04, false}, {0x05, false}, {0x06, false}, {0x05, true}},
       4,
       keyboard_bytes(0, {0x04, 0x06}),
       {0x04, 0x06}},
      {"a held key pressed again",
       {{0x04, false}, {0x04, false}},
       2,
       keyboard_bytes(0, {0x04}),
       {0x04}},
      {"release of a key not held", {{0x04, true}}, 1, keyboard_bytes(0, {}), {}},
      {"usage 0 is held but takes no slot",
       {{0x00, false}, {0x04, false}},
       2,
       keyboard_bytes(0, {0x04}),
       {0x00, 0x04}},
      {"modifier released",
       {{0xE7, false}, {0xE0, false}, {0xE7, true}},
       3,
       keyboard_bytes(0x01, {}),
       {}},
      {"option shift drops d",
       {{0xE2, false}, {0xE1, false}, {0x07, false}, {0x07, true}},
       2,
       keyboard_bytes(0x06, {}),
       {}},
      {"right option right shift drop f, escape, backspace",
       {{0xE6, false}, {0xE5, false}, {0x09, false}, {0x29, false}, {0x2A, false}, {0x2A, true}},
       2,
       keyboard_bytes(0x60, {}),
       {}},
      {"with control held d passes",
       {{0xE2, false}, {0xE1, false}, {0xE0, false}, {0x07, false}, {0x07, true}},
       5,
       keyboard_bytes(0x07, {}),
       {}},
      {"with command held d passes",
       {{0xE2, false}, {0xE1, false}, {0xE3, false}, {0x07, false}},
       4,
       keyboard_bytes(0x0E, {0x07}),
       {0x07}},
      {"option alone lets d pass",
       {{0xE2, false}, {0x07, false}, {0x07, true}},
       3,
       keyboard_bytes(0x04, {}),
       {}},
      {"option shift let other keys pass",
       {{0xE2, false}, {0xE1, false}, {0x04, false}},
       3,
       keyboard_bytes(0x06, {0x04}),
       {0x04}},
      // The release of a key pressed before option and shift must reach this Mac.
      {"held d is released under option shift",
       {{0x07, false}, {0xE2, false}, {0xE1, false}, {0x07, true}},
       4,
       keyboard_bytes(0x06, {}),
       {}},
      {"held escape: a second press is still dropped",
       {{0x29, false}, {0xE6, false}, {0xE1, false}, {0x29, false}},
       3,
       keyboard_bytes(0x42, {0x29}),
       {0x29}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (Step s : c.steps)
      ASSERT_TRUE(f.instance.inject_hid_keyboard_input(s.usage, s.released).has_value());
    ASSERT_EQ(f.posted->reports.size(), c.reports);
    EXPECT_EQ(f.posted->reports.back(), c.last_report);
    EXPECT_EQ(f.instance.keys(), c.keys);
  }
}

TEST(InstanceKeyboard, ThirtyThirdKeyThrowsUntilOneIsReleased) {
  Fixture f;
  for (std::uint8_t u = 0x04; u < 0x04 + 32; ++u)
    ASSERT_TRUE(f.instance.inject_hid_keyboard_input(u, false).has_value());
  std::vector<std::uint8_t> full = f.posted->reports.back();
  auto over = f.instance.inject_hid_keyboard_input(0x30, false);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "too many keys");
  EXPECT_EQ(f.posted->reports.size(), 32u);
  // A modifier change still needs a report with every held key: still too many.
  EXPECT_FALSE(f.instance.inject_hid_keyboard_input(0xE1, false).has_value());
  EXPECT_EQ(f.posted->reports.size(), 32u);
  ASSERT_TRUE(f.instance.inject_hid_keyboard_input(0x04, true).has_value());
  std::vector<std::uint16_t> slots;
  for (std::uint16_t u = 0x05; u < 0x04 + 32; ++u)
    slots.push_back(u);
  slots.push_back(0x30);
  EXPECT_EQ(f.posted->reports.back(), keyboard_bytes(0x02, slots));
  EXPECT_NE(f.posted->reports.back(), full);
}

TEST(InstanceKeyboard, FailedPostKeepsTheChange) {
  Fixture f;
  f.posted->fail = true;
  auto result = f.instance.inject_hid_keyboard_input(0x04, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "failed to post input report: send: Broken pipe");
  EXPECT_EQ(f.instance.keys(), std::vector<std::uint8_t>{0x04});
  f.posted->fail = false;
  ASSERT_TRUE(f.instance.inject_hid_keyboard_input(0x05, false).has_value());
  EXPECT_EQ(f.posted->reports.back(), keyboard_bytes(0, {0x04, 0x05}));
}

TEST(InstanceOtherPages, EachUsesItsOwnListAndReport) {
  Fixture f;
  ASSERT_TRUE(f.instance.inject_hid_consumer_input(0xE9, false).has_value());
  ASSERT_TRUE(f.instance.inject_apple_vendor_top_case_input(3, false).has_value());
  ASSERT_TRUE(f.instance.inject_apple_vendor_keyboard_input(1, false).has_value());
  ASSERT_TRUE(f.instance.inject_hid_consumer_input(0x1CB, false).has_value());
  ASSERT_TRUE(f.instance.inject_hid_consumer_input(0xE9, true).has_value());
  ASSERT_EQ(f.posted->reports.size(), 5u);
  std::vector<std::uint8_t> consumer(65, 0);
  consumer[0] = 2;
  consumer[1] = 0xE9;
  EXPECT_EQ(f.posted->reports[0], consumer);
  std::vector<std::uint8_t> top_case(65, 0);
  top_case[0] = 3;
  top_case[1] = 3;
  EXPECT_EQ(f.posted->reports[1], top_case);
  std::vector<std::uint8_t> vendor_keyboard(65, 0);
  vendor_keyboard[0] = 4;
  vendor_keyboard[1] = 1;
  EXPECT_EQ(f.posted->reports[2], vendor_keyboard);
  consumer[1] = 0xCB;
  consumer[2] = 0x01;
  EXPECT_EQ(f.posted->reports[4], consumer);
}

TEST(InstanceWindowsInputs, MapsKeysAndPostsMouseEvents) {
  sim::testing::SimRoot root;
  Fixture f;
  const std::vector<WindowsInput> inputs = {
      KeyboardInput{0x41, std::nullopt, false, false},
      KeyboardInput{0xA2, 30, true, false},            // left control, a modifier
      KeyboardInput{0x90, std::nullopt, false, false}, // no usage
      KeyboardInput{std::nullopt, 30, false, false},   // scan code alone
      KeyboardInput{0x41, std::nullopt, false, true},
      MouseInput{std::nullopt, std::nullopt, true, std::nullopt},
      MouseInput{inputcaster::MousePosition{32767, 0}, 5, std::nullopt, std::nullopt},
      MouseInput{std::nullopt, std::nullopt, false, true},
  };
  ASSERT_TRUE(f.instance.inject_windows_inputs(inputs).has_value());
  ASSERT_EQ(f.posted->reports.size(), 3u);
  EXPECT_EQ(f.posted->reports[0], keyboard_bytes(0, {0x04}));
  EXPECT_EQ(f.posted->reports[1], keyboard_bytes(0x01, {0x04}));
  EXPECT_EQ(f.posted->reports[2], keyboard_bytes(0x01, {}));
  auto events = root.log_records();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], nlohmann::json::parse(R"({"api":"CGPostMouseEvent","x":0.0,"y":0.0,
      "updatePosition":false,"buttons":[true,false]})"));
  EXPECT_EQ(events[1]["x"].get<double>(), 32767.0 / 65535.0 * 1440.0);
  EXPECT_EQ(events[1]["y"].get<double>(), 0.0);
  EXPECT_EQ(events[1]["updatePosition"], true);
  EXPECT_EQ(events[1]["buttons"], nlohmann::json::parse("[true,false]"));
  EXPECT_EQ(events[2]["buttons"], nlohmann::json::parse("[false,true]"));
  EXPECT_EQ(events[2]["updatePosition"], false);
}

TEST(InstanceWindowsInputs, ScalesAcrossTheDisplayOfStartAsItIsNow) {
  sim::testing::SimRoot root;
  root.set_state("displays", R"([{"id":9,"x":-100,"y":50,"width":3000,"height":2000},
                                  {"id":1,"x":0,"y":0,"width":10,"height":10}])");
  auto posted = std::make_shared<Posted>();
  Instance instance{std::make_unique<FakeVirtualKeyboard>(posted), 9};
  const std::vector<WindowsInput> inputs = {
      MouseInput{inputcaster::MousePosition{65535, 1}, std::nullopt, std::nullopt, std::nullopt}};
  ASSERT_TRUE(instance.inject_windows_inputs(inputs).has_value());
  auto events = root.log_records();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["x"].get<double>(), 2900.0);
  EXPECT_EQ(events[0]["y"].get<double>(), 1.0 / 65535.0 * 2000.0 + 50.0);
}

TEST(InstanceWindowsInputs, FailedPostStopsTheRest) {
  sim::testing::SimRoot root;
  Fixture f;
  f.posted->fail = true;
  const std::vector<WindowsInput> inputs = {
      MouseInput{std::nullopt, std::nullopt, true, std::nullopt},
      KeyboardInput{0x41, std::nullopt, false, false},
      MouseInput{std::nullopt, std::nullopt, false, std::nullopt},
  };
  ASSERT_FALSE(f.instance.inject_windows_inputs(inputs).has_value());
  EXPECT_EQ(root.log_records().size(), 1u);
}

} // namespace
