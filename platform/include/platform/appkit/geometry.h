// AppKit's scalar and geometry types. Points, sizes and rectangles are in points; a view's origin
// is its bottom-left corner and y grows upward, except in a flipped view (a table), where the
// origin is the top-left corner and y grows downward.
#pragma once

#include <cstdint>
#include <limits>

namespace platform::appkit {

using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;
using CGFloat = double;

/// NSNotFound: the index answered when there is none.
inline constexpr NSInteger NSNotFound = std::numeric_limits<NSInteger>::max();

struct NSPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  bool operator==(const NSPoint&) const = default;
};

struct NSSize {
  CGFloat width = 0;
  CGFloat height = 0;
  bool operator==(const NSSize&) const = default;
};

struct NSRect {
  NSPoint origin;
  NSSize size;
  bool operator==(const NSRect&) const = default;
};

/// NSMakeRect.
inline constexpr NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  return NSRect{{x, y}, {w, h}};
}
/// NSZeroRect.
inline constexpr NSRect NSZeroRect{};

/// NSPointInRect for an unflipped rectangle: the left and bottom edges are inside, the right and
/// top edges outside.
inline constexpr bool NSPointInRect(NSPoint p, NSRect r) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}

/// NSRange: a start and a length, here always in UTF-16 code units, as NSString counts.
struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
  bool operator==(const NSRange&) const = default;
};

} // namespace platform::appkit
