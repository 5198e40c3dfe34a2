#include "macos/layout_frames.h"

#include <gtest/gtest.h>
#include <ostream>

namespace folderpane::macos {
void PrintTo(const Frame& f, std::ostream* os) {
  *os << "(" << f.x << ", " << f.y << ", " << f.width << ", " << f.height << ")";
}
} // namespace folderpane::macos

namespace {

using folderpane::macos::Frame;
using folderpane::macos::kCancelChangeButton;
using folderpane::macos::kCancelTransferButton;
using folderpane::macos::kCloseButton;
using folderpane::macos::layout_frames;
using folderpane::macos::LayoutNeeds;

LayoutNeeds initial_window() {
  LayoutNeeds needs;
  needs.width = 900;
  needs.height = 700;
  needs.instructions_height = 20;
  needs.bottom_buttons[kCloseButton] = 7 * 5 + 28; // "Close"
  return needs;
}

TEST(LayoutFrames, InitialWindow) {
  auto f = layout_frames(initial_window());
  EXPECT_EQ(f.instructions, (Frame{12, 668, 876, 20}));
  EXPECT_EQ(f.pane_labels[0], (Frame{12, 636, 432, 20}));
  EXPECT_EQ(f.pane_labels[1], (Frame{456, 636, 432, 20}));
  EXPECT_EQ(f.scroll_views[0], (Frame{12, 88, 432, 542}));
  EXPECT_EQ(f.scroll_views[1], (Frame{456, 88, 432, 542}));
  EXPECT_EQ(f.status, (Frame{12, 56, 876, 20}));
  EXPECT_EQ(f.bottom_buttons[kCloseButton], (Frame{798, 12, 90, 32}));
  EXPECT_EQ(f.bottom_buttons[kCancelChangeButton], std::nullopt);
  EXPECT_EQ(f.progress, (Frame{12, 18, 300, 20}));
  EXPECT_EQ(f.rename, std::nullopt);
}

TEST(LayoutFrames, RenameRowPushesThePanesDown) {
  LayoutNeeds needs = initial_window();
  needs.rename_buttons = {{63, 70}};
  auto f = layout_frames(needs);
  ASSERT_TRUE(f.rename);
  EXPECT_EQ(f.rename->prompt, (Frame{12, 636, 876, 20}));
  EXPECT_EQ(f.rename->cancel, (Frame{798, 604, 90, 32}));
  EXPECT_EQ(f.rename->confirm, (Frame{696, 604, 90, 32}));
  EXPECT_EQ(f.rename->field, (Frame{12, 608, 672, 24}));
  EXPECT_EQ(f.pane_labels[0].y, 572);
  EXPECT_EQ(f.scroll_views[1], (Frame{456, 88, 432, 478}));
}

TEST(LayoutFrames, WideButtonsTakeTheirFittingWidth) {
  LayoutNeeds needs = initial_window();
  needs.bottom_buttons[kCancelChangeButton] = 7 * 20 + 28;
  needs.bottom_buttons[kCancelTransferButton] = 90;
  auto f = layout_frames(needs);
  EXPECT_EQ(f.bottom_buttons[kCancelChangeButton], (Frame{618, 12, 168, 32}));
  EXPECT_EQ(f.bottom_buttons[kCancelTransferButton], (Frame{516, 12, 90, 32}));
  EXPECT_EQ(f.progress, (Frame{12, 18, 300, 20}));
  needs.bottom_buttons[kCancelTransferButton] = 300;
  EXPECT_EQ(layout_frames(needs).progress, (Frame{12, 18, 282, 20}));
}

TEST(LayoutFrames, TallInstructionsShrinkTheListsToNothing) {
  LayoutNeeds needs = initial_window();
  needs.instructions_height = 600;
  auto f = layout_frames(needs);
  EXPECT_EQ(f.instructions, (Frame{12, 88, 876, 600}));
  EXPECT_EQ(f.pane_labels[0].y, 56);
  EXPECT_EQ(f.scroll_views[0], (Frame{12, 88, 432, 0}));
  EXPECT_EQ(f.status, (Frame{12, 56, 876, 20}));
  EXPECT_EQ(f.bottom_buttons[kCloseButton], (Frame{798, 12, 90, 32}));
}

TEST(LayoutFrames, MinimumSize) {
  LayoutNeeds needs = initial_window();
  needs.width = 480;
  needs.height = 360;
  auto f = layout_frames(needs);
  EXPECT_EQ(f.instructions, (Frame{12, 328, 456, 20}));
  EXPECT_EQ(f.scroll_views[0], (Frame{12, 88, 222, 202}));
  EXPECT_EQ(f.scroll_views[1], (Frame{246, 88, 222, 202}));
}

} // namespace
