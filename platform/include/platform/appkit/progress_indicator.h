// NSProgressIndicator: a bar, determinate between its minimum and maximum.
#pragma once

#include "platform/appkit/view.h"

namespace platform::appkit {

class NSProgressIndicator : public NSView {
public:
  explicit NSProgressIndicator(NSRect frame = NSZeroRect) : NSView(frame) {}

  bool is_indeterminate() const { return indeterminate_; }
  void set_indeterminate(bool indeterminate) { indeterminate_ = indeterminate; }
  double min_value() const { return min_; }
  void set_min_value(double value) { min_ = value; }
  double max_value() const { return max_; }
  void set_max_value(double value) { max_ = value; }
  /// The value as set (NaN stays NaN); drawn clamped to the bounds.
  double double_value() const { return value_; }
  void set_double_value(double value) { value_ = value; }

  std::string accessibility_role() const override { return "AXProgressIndicator"; }

private:
  bool indeterminate_ = true;
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
};

} // namespace platform::appkit
