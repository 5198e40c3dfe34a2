// NSView and NSControl: the view tree of a window, its frames and key equivalents, and the
// target-action plumbing of controls.
#pragma once

#include "platform/appkit/geometry.h"
#include "platform/appkit/object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::appkit {

class NSMenu;
class NSWindow;

class NSView : public NSResponder {
public:
  explicit NSView(NSRect frame = NSZeroRect) : frame_(frame) {}
  ~NSView() override;

  /// The frame in the superview's coordinates.
  NSRect frame() const { return frame_; }
  virtual void set_frame(NSRect frame) { frame_ = frame; }
  /// The view's own coordinate space: its frame's size at the origin.
  NSRect bounds() const { return NSRect{{}, frame_.size}; }
  /// YES for a view whose origin is its top-left corner (a table).
  virtual bool is_flipped() const { return false; }

  /// addSubview:: appends `view` to the subviews (the last one is drawn on top), taking it from
  /// any earlier superview.
  void add_subview(std::shared_ptr<NSView> view);
  void remove_from_superview();
  const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
  NSView* superview() const { return superview_; }
  /// The window the view is in, or null.
  NSWindow* window() const;

  bool is_hidden() const { return hidden_; }
  /// setHidden:: a hidden view and its subviews are not drawn and take no events; a first
  /// responder inside it loses focus to the window.
  void set_hidden(bool hidden);
  bool is_hidden_or_has_hidden_ancestor() const;

  NSInteger tag() const { return tag_; }
  void set_tag(NSInteger tag) { tag_ = tag; }

  /// The view's context menu (NSResponder menu).
  const std::shared_ptr<NSMenu>& menu() const { return menu_; }
  void set_menu(std::shared_ptr<NSMenu> menu) { menu_ = std::move(menu); }
  /// menuForEvent:: the menu a right click shows; the view's menu by default.
  virtual std::shared_ptr<NSMenu> menu_for_event(NSEvent& event);

  /// convertPoint:fromView:: `point` in the coordinates of `view` (null: the window's) in this
  /// view's coordinates. Both views must be in the same window.
  NSPoint convert_point_from_view(NSPoint point, const NSView* view) const;
  /// convertPoint:toView:: the other way.
  NSPoint convert_point_to_view(NSPoint point, const NSView* view) const;
  /// hitTest:: the deepest shown view under `point` (in the superview's coordinates), or null.
  virtual NSView* hit_test(NSPoint point);

  /// The smallest size that shows the view's content whole (7 points a character, 20 a line).
  virtual NSSize fitting_size() const { return frame_.size; }

  NSResponder* next_responder() const override;
  /// Offers the key equivalent to each shown subview in order, depth first; YES at the first
  /// that takes it.
  bool perform_key_equivalent(NSEvent& event) override;
  virtual void mouse_down(NSEvent& event);
  virtual void right_mouse_down(NSEvent& event);

  /// NSAccessibility: the role ("AXGroup", "AXButton", ...), the label a screen reader speaks
  /// (set explicitly, or the control's own text) and the value ("AXValue": a field's text, a
  /// bar's number; empty for none).
  virtual std::string accessibility_role() const { return "AXGroup"; }
  virtual std::string accessibility_label() const { return accessibility_label_; }
  void set_accessibility_label(std::string label) { accessibility_label_ = std::move(label); }
  /// Whether an explicit accessibility label was set.
  bool has_accessibility_label() const { return !accessibility_label_.empty(); }

protected:
  friend class NSWindow;
  friend class NSScrollView;
  /// `point` from the superview's coordinates into this view's, and back.
  NSPoint from_superview(NSPoint point) const;
  NSPoint to_superview(NSPoint point) const;
  /// The window whose content view this is (only the content view has one).
  NSWindow* content_window_ = nullptr;

private:
  NSRect frame_;
  std::vector<std::shared_ptr<NSView>> subviews_;
  NSView* superview_ = nullptr;
  bool hidden_ = false;
  NSInteger tag_ = 0;
  std::shared_ptr<NSMenu> menu_;
  std::string accessibility_label_;
};

/// `root` and the views inside it in subview order, depth first, leaving out hidden views and
/// what they hold; none for a null root.
std::vector<NSView*> shown_views(NSView* root);

/// NSCell: what a control draws with; here what a text field measures with.
class NSCell {
public:
  virtual ~NSCell() = default;
  /// cellSizeForBounds:: the size the content needs within `bounds` (a wrapping cell wraps at
  /// its width).
  virtual NSSize cell_size_for_bounds(NSRect bounds) const = 0;
};

/// NSControl: a view that sends an action to a target.
class NSControl : public NSView {
public:
  using NSView::NSView;

  void set_target(std::weak_ptr<NSObject> target) { target_ = std::move(target); }
  const std::weak_ptr<NSObject>& target() const { return target_; }
  void set_action(Selector action) { action_ = action; }
  Selector action() const { return action_; }
  bool is_enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  /// sendAction:to:: the action to the target, this control the sender; NO without either.
  bool send_action();
  /// The control's cell, or null.
  virtual NSCell* cell() { return nullptr; }

private:
  std::weak_ptr<NSObject> target_;
  Selector action_ = nullptr;
  bool enabled_ = true;
};

} // namespace platform::appkit
