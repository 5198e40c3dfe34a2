// Quartz display services: the main display and where it lies in the global coordinate space.
#pragma once

#include <cstdint>

namespace platform::quartz {

struct CGPoint {
  double x = 0;
  double y = 0;
};

struct CGSize {
  double width = 0;
  double height = 0;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
};

using CGDirectDisplayID = std::uint32_t;

/// The display that holds the menu bar.
CGDirectDisplayID CGMainDisplayID();

/// The bounds of `display` in global coordinates; an empty rectangle at 0, 0 for a display that
/// is not attached.
CGRect CGDisplayBounds(CGDirectDisplayID display);

} // namespace platform::quartz
