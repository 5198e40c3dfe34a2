// The view tree: subviews, frames and coordinate conversion, hiding, hit testing and the default
// key equivalent walk; and the target-action sending of controls.
#include "platform/appkit/view.h"

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/window.h"

#include <algorithm>

namespace platform::appkit {

bool send_action(Selector action, const std::weak_ptr<NSObject>& target, NSObject& sender) {
  auto receiver = target.lock();
  if (!action || !receiver)
    return false;
  // The sender may be released by the action (a window torn down from its own button).
  auto keep = sender.weak_from_this().lock();
  action(*receiver, sender);
  return true;
}

void NSResponder::key_down(NSEvent& event) {
  if (NSResponder* next = next_responder())
    next->key_down(event);
}

bool NSResponder::perform_key_equivalent(NSEvent&) { return false; }

NSView::~NSView() {
  for (auto& view : subviews_)
    view->superview_ = nullptr;
}

void NSView::add_subview(std::shared_ptr<NSView> view) {
  if (!view || view.get() == this)
    return;
  if (view->superview_)
    view->remove_from_superview();
  view->superview_ = this;
  subviews_.push_back(std::move(view));
}

void NSView::remove_from_superview() {
  if (!superview_)
    return;
  if (NSWindow* w = window())
    w->view_leaving(*this);
  auto keep = std::static_pointer_cast<NSView>(shared_from_this());
  auto& siblings = superview_->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  superview_ = nullptr;
}

NSWindow* NSView::window() const {
  const NSView* v = this;
  while (v->superview_)
    v = v->superview_;
  return v->content_window_;
}

void NSView::set_hidden(bool hidden) {
  if (hidden == hidden_)
    return;
  hidden_ = hidden;
  if (hidden)
    if (NSWindow* w = window())
      w->view_leaving(*this);
}

bool NSView::is_hidden_or_has_hidden_ancestor() const {
  for (const NSView* v = this; v; v = v->superview_)
    if (v->hidden_)
      return true;
  return false;
}

std::shared_ptr<NSMenu> NSView::menu_for_event(NSEvent&) { return menu_; }

NSPoint NSView::from_superview(NSPoint p) const {
  if (auto* scroll = dynamic_cast<const NSScrollView*>(superview_);
      scroll && scroll->document_view() == this) {
    NSRect visible = scroll->document_visible_rect();
    CGFloat y = is_flipped() ? scroll->frame().size.height - p.y + visible.origin.y
                             : p.y + visible.origin.y;
    return {p.x + visible.origin.x, y};
  }
  NSPoint local{p.x - frame_.origin.x, p.y - frame_.origin.y};
  if (is_flipped())
    local.y = frame_.size.height - local.y;
  return local;
}

NSPoint NSView::to_superview(NSPoint p) const {
  if (auto* scroll = dynamic_cast<const NSScrollView*>(superview_);
      scroll && scroll->document_view() == this) {
    NSRect visible = scroll->document_visible_rect();
    CGFloat y = is_flipped() ? scroll->frame().size.height - (p.y - visible.origin.y)
                             : p.y - visible.origin.y;
    return {p.x - visible.origin.x, y};
  }
  if (is_flipped())
    p.y = frame_.size.height - p.y;
  return {p.x + frame_.origin.x, p.y + frame_.origin.y};
}

NSPoint NSView::convert_point_to_view(NSPoint point, const NSView* view) const {
  // Up to the window's coordinates, then down into `view`.
  for (const NSView* v = this; v; v = v->superview_)
    point = v->to_superview(point);
  return view ? view->convert_point_from_view(point, nullptr) : point;
}

NSPoint NSView::convert_point_from_view(NSPoint point, const NSView* view) const {
  if (view)
    point = view->convert_point_to_view(point, nullptr);
  std::vector<const NSView*> chain;
  for (const NSView* v = this; v; v = v->superview_)
    chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    point = (*it)->from_superview(point);
  return point;
}

NSView* NSView::hit_test(NSPoint point) {
  if (hidden_ || !NSPointInRect(point, frame_))
    return nullptr;
  NSPoint local = from_superview(point);
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (NSView* hit = (*it)->hit_test(local))
      return hit;
  return this;
}

NSResponder* NSView::next_responder() const {
  if (superview_)
    return superview_;
  return content_window_;
}

bool NSView::perform_key_equivalent(NSEvent& event) {
  // A copy: a key equivalent may change the views (a button hiding the row it sits in).
  auto views = subviews_;
  for (auto& view : views)
    if (!view->is_hidden() && view->perform_key_equivalent(event))
      return true;
  return false;
}

void NSView::mouse_down(NSEvent& event) {
  if (NSResponder* next = next_responder())
    if (auto* view = dynamic_cast<NSView*>(next))
      view->mouse_down(event);
}

void NSView::right_mouse_down(NSEvent& event) {
  if (auto menu = menu_for_event(event)) {
    NSMenu::pop_up_context_menu(menu, event, *this);
    return;
  }
  if (superview_)
    superview_->right_mouse_down(event);
}

std::vector<NSView*> shown_views(NSView* root) {
  std::vector<NSView*> out;
  std::vector<NSView*> stack;
  if (root)
    stack.push_back(root);
  while (!stack.empty()) {
    NSView* v = stack.back();
    stack.pop_back();
    if (v->is_hidden())
      continue;
    out.push_back(v);
    for (auto it = v->subviews().rbegin(); it != v->subviews().rend(); ++it)
      stack.push_back(it->get());
  }
  return out;
}

bool NSControl::send_action() { return appkit::send_action(action_, target_, *this); }

} // namespace platform::appkit
