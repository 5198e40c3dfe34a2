// The mouse goes straight to Quartz: the buttons keep their last given state in the instance, and
// a position is scaled across the display that was the main one at `start`.
#include "../instance.h"

#include "platform/quartz/display.h"
#include "platform/quartz/event.h"

namespace inputcaster {

void Instance::inject_mouse_input(const MouseInput& input) {
  if (input.left)
    left_button_ = *input.left;
  if (input.right)
    right_button_ = *input.right;
  platform::quartz::CGPoint point{0, 0};
  if (input.position)
    point = scale_to_display(*input.position, platform::quartz::CGDisplayBounds(display_));
  // The window server's answer changes nothing for the peer.
  (void)platform::quartz::CGPostMouseEvent(point, input.position.has_value(), 2,
                                           {left_button_, right_button_});
}

} // namespace inputcaster
