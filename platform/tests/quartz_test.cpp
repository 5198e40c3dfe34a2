#include "platform/quartz/display.h"
#include "platform/quartz/event.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace {

using namespace platform::quartz;

void expect_rect(CGRect r, double x, double y, double w, double h) {
  EXPECT_EQ(r.origin.x, x);
  EXPECT_EQ(r.origin.y, y);
  EXPECT_EQ(r.size.width, w);
  EXPECT_EQ(r.size.height, h);
}

TEST(QuartzDisplay, DefaultsToOneMainDisplay) {
  sim::testing::SimRoot root;
  EXPECT_EQ(CGMainDisplayID(), 1u);
  expect_rect(CGDisplayBounds(1), 0, 0, 1440, 900);
  expect_rect(CGDisplayBounds(2), 0, 0, 0, 0);
}

TEST(QuartzDisplay, AnswersFromTheStateAtEveryCall) {
  sim::testing::SimRoot root;
  root.set_state("displays", R"([{"id":7,"x":-10,"y":20.5,"width":2560,"height":1600},
                                  {"id":3,"x":2560,"y":0,"width":1920,"height":1080}])");
  EXPECT_EQ(CGMainDisplayID(), 7u);
  expect_rect(CGDisplayBounds(7), -10, 20.5, 2560, 1600);
  expect_rect(CGDisplayBounds(3), 2560, 0, 1920, 1080);
  root.set_state("displays", R"([{"id":3,"x":0,"y":0,"width":800,"height":600}])");
  EXPECT_EQ(CGMainDisplayID(), 3u);
  expect_rect(CGDisplayBounds(7), 0, 0, 0, 0);
  root.set_state("displays", "[]");
  EXPECT_EQ(CGMainDisplayID(), 0u);
}

TEST(QuartzDisplay, MalformedDisplaysMeanTheDefault) {
  for (const char* bad :
       {R"("wide")", R"([{"id":1,"x":0}])", R"([{"id":-1,"x":0,"y":0,"width":1,"height":1}])",
        R"([{"id":1,"x":"0","y":0,"width":1,"height":1}])", "[5]"}) {
    SCOPED_TRACE(bad);
    sim::testing::SimRoot root;
    root.set_state("displays", bad);
    EXPECT_EQ(CGMainDisplayID(), 1u);
    expect_rect(CGDisplayBounds(1), 0, 0, 1440, 900);
  }
}

TEST(QuartzEvent, LogsEachMouseEventWithItsExactPosition) {
  sim::testing::SimRoot root;
  double x = 32767.0 / 65535.0 * 1440.0;
  EXPECT_EQ(CGPostMouseEvent({x, 0.1}, true, 2, {true, false}), kCGErrorSuccess);
  EXPECT_EQ(CGPostMouseEvent({0, 0}, false, 2, {false, true}), kCGErrorSuccess);
  auto records = root.log_records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["api"], "CGPostMouseEvent");
  EXPECT_EQ(records[0]["x"].get<double>(), x);
  EXPECT_EQ(records[0]["y"].get<double>(), 0.1);
  EXPECT_EQ(records[0]["updatePosition"], true);
  EXPECT_EQ(records[0]["buttons"], nlohmann::json::parse("[true,false]"));
  EXPECT_EQ(records[1]["updatePosition"], false);
  EXPECT_EQ(records[1]["buttons"], nlohmann::json::parse("[false,true]"));
}

TEST(QuartzEvent, RefusesAButtonCountThatDoesNotMatch) {
  sim::testing::SimRoot root;
  EXPECT_EQ(CGPostMouseEvent({1, 1}, true, 3, {true, false}), kCGErrorIllegalArgument);
  EXPECT_EQ(CGPostMouseEvent({1, 1}, true, 0, {}), kCGErrorIllegalArgument);
  EXPECT_TRUE(root.log_records().empty());
}

} // namespace
