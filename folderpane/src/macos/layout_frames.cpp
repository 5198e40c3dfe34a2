#include "layout_frames.h"

#include <algorithm>

namespace folderpane::macos {

namespace {
constexpr double kMargin = 12;
constexpr double kLineHeight = 20;
constexpr double kButtonHeight = 32;
constexpr double kFieldHeight = 24;
constexpr double kMinButtonWidth = 90;
constexpr double kListsBottom = 88;
constexpr double kMaxProgressWidth = 300;
} // namespace

double inner_width(double width) { return std::max(width - 2 * kMargin, 0.0); }

LayoutFrames layout_frames(const LayoutNeeds& needs) {
  const double w = needs.width;
  const double inner = inner_width(w);
  LayoutFrames out;

  double h = needs.instructions_height;
  out.instructions = {kMargin, needs.height - kMargin - h, inner, std::max(h, 0.0)};
  double y = needs.height - 2 * kMargin - h;

  if (needs.rename_buttons) {
    LayoutFrames::RenameRow row;
    row.prompt = {kMargin, y - kLineHeight, inner, kLineHeight};
    double x = w - kMargin;
    for (auto [frame, fitting] : {std::pair{&row.cancel, (*needs.rename_buttons)[0]},
                                  std::pair{&row.confirm, (*needs.rename_buttons)[1]}}) {
      double bw = std::max(fitting, kMinButtonWidth);
      x -= bw;
      *frame = {x, y - 52, bw, kButtonHeight};
      x -= kMargin;
    }
    row.field = {kMargin, y - 48, std::max(x - kMargin, 0.0), kFieldHeight};
    out.rename = row;
    y -= 64;
  }

  y -= kLineHeight;
  double g = (w - 3 * kMargin) / 2;
  double pw = std::max(g, 0.0);
  for (int p = 0; p < 2; ++p) {
    double x = kMargin + p * (kMargin + g);
    out.pane_labels[p] = {x, y, pw, kLineHeight};
    out.scroll_views[p] = {x, kListsBottom, pw, std::max(y - 94, 0.0)};
  }

  out.status = {kMargin, 56, inner, kLineHeight};

  double x = w - kMargin;
  for (int b : {kCloseButton, kCancelChangeButton, kCancelTransferButton}) {
    if (!needs.bottom_buttons[b])
      continue;
    double bw = std::max(*needs.bottom_buttons[b], kMinButtonWidth);
    x -= bw;
    out.bottom_buttons[b] = Frame{x, kMargin, bw, kButtonHeight};
    x -= kMargin;
  }
  out.progress = {kMargin, 18, std::max(std::min(x - kMargin, kMaxProgressWidth), 0.0),
                  kLineHeight};
  return out;
}

} // namespace folderpane::macos
