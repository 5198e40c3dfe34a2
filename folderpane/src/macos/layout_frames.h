// The window's layout as plain arithmetic: from the content size and what each view needs to the
// frame of every view. The window applies the result (layout.cpp); the numbers live here so that
// they read as one piece and can be checked without a window.
#pragma once

#include <array>
#include <optional>

namespace folderpane::macos {

/// A view's frame in the content view: origin at the bottom left, y growing upward.
struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Frame&) const = default;
};

/// The bottom row's buttons, from the right.
enum BottomButton { kCloseButton, kCancelChangeButton, kCancelTransferButton };

/// What the layout depends on.
struct LayoutNeeds {
  double width = 0, height = 0;    ///< the content view's bounds
  double instructions_height = 20; ///< what the instructions' cell needs at the inner width
  /// The rename row, when shown: the fitting widths of its Cancel and confirm buttons.
  std::optional<std::array<double, 2>> rename_buttons;
  /// The fitting width of each bottom button that is shown (by BottomButton).
  std::array<std::optional<double>, 3> bottom_buttons;
};

/// Where every view goes. A view that is not placed (the rename row while hidden, a hidden
/// bottom button) keeps its old frame.
struct LayoutFrames {
  Frame instructions;
  struct RenameRow {
    Frame prompt, cancel, confirm, field;
  };
  std::optional<RenameRow> rename;
  std::array<Frame, 2> pane_labels, scroll_views;
  Frame status;
  std::array<std::optional<Frame>, 3> bottom_buttons;
  Frame progress;
};

/// The width at which the instructions wrap, for a content view `width` wide.
double inner_width(double width);

/// The frames for `needs`.
LayoutFrames layout_frames(const LayoutNeeds& needs);

} // namespace folderpane::macos
