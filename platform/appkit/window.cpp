// Windows: the content view, key state and miniaturizing, the first responder with the field
// editor and the key view loop, sheets one at a time, and the delivery of events to views.
#include "platform/appkit/window.h"

#include "platform/appkit/application.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/text_metrics.h"
#include "platform/appkit/view.h"
#include "platform/system/sim_state.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace platform::appkit {

NSWindow::NSWindow(NSApplication& app, NSRect content_rect, NSWindowStyleMask style,
                   NSBackingStoreType, bool)
    : app_(std::static_pointer_cast<NSApplication>(app.shared_from_this())), style_(style),
      content_rect_(content_rect) {
  // The simulated system can refuse a content view, as a window server in trouble would.
  if (!sim::state_bool("noContentView", false))
    set_content_view(std::make_shared<NSView>());
}

NSWindow::~NSWindow() {
  if (visible_)
    app_->order_out(*this);
  if (content_view_)
    content_view_->content_window_ = nullptr;
  for (auto& pending : sheets_) {
    pending.sheet->sheet_parent_ = nullptr;
    pending.sheet->sheet_owner_.reset(); // an alert and its panel hold each other while shown
  }
}

void NSWindow::set_content_view(std::shared_ptr<NSView> view) {
  if (content_view_) {
    view_leaving(*content_view_);
    content_view_->content_window_ = nullptr;
  }
  content_view_ = std::move(view);
  if (content_view_) {
    content_view_->remove_from_superview();
    content_view_->set_frame(NSRect{{}, content_rect_.size});
    content_view_->content_window_ = this;
  }
}

void NSWindow::set_content_size(NSSize size) {
  size.width = std::max(size.width, content_min_size_.width);
  size.height = std::max(size.height, content_min_size_.height);
  if (size == content_rect_.size)
    return;
  content_rect_.size = size;
  if (content_view_)
    content_view_->set_frame(NSRect{{}, size});
  if (auto d = delegate())
    d->window_did_resize(*this);
}

void NSWindow::center() {
  NSRect display = NSMakeRect(0, 0, 1440, 900);
  nlohmann::json state = sim::read_state();
  if (auto it = state.find("displays"); it != state.end() && it->is_array() && !it->empty()) {
    const auto& main = (*it)[0];
    auto number = [&](const char* key, CGFloat fallback) {
      auto v = main.find(key);
      return v != main.end() && v->is_number() ? v->get<CGFloat>() : fallback;
    };
    display =
        NSMakeRect(number("x", 0), number("y", 0), number("width", 1440), number("height", 900));
  }
  content_rect_.origin = {
      display.origin.x + std::floor((display.size.width - content_rect_.size.width) / 2),
      display.origin.y + std::floor((display.size.height - content_rect_.size.height) / 2)};
}

void NSWindow::make_key_and_order_front() {
  closed_ = false;
  visible_ = true;
  app_->order_in(*this);
  if (first_responder_.expired())
    if (auto initial = initial_.lock())
      make_first_responder(initial.get());
}

void NSWindow::order_out() {
  if (!visible_)
    return;
  visible_ = false;
  app_->order_out(*this);
}

void NSWindow::close() {
  if (closed_)
    return;
  auto keep = weak_from_this().lock();
  closed_ = true;
  while (NSWindow* sheet = attached_sheet())
    end_sheet(*sheet, NSModalResponseAbort);
  order_out();
}

void NSWindow::perform_close() {
  if (!(style_ & NSWindowStyleMaskClosable) || closed_)
    return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->window_should_close(*this))
    return;
  close();
}

void NSWindow::miniaturize() { miniaturized_ = visible_; }

void NSWindow::deminiaturize() { miniaturized_ = false; }

bool NSWindow::is_key_window() const { return visible_ && app_->key_window() == this; }

NSResponder* NSWindow::first_responder() const {
  auto responder = first_responder_.lock();
  return responder ? responder.get() : const_cast<NSWindow*>(this);
}

namespace {

/// The view that holds the focus of `responder`: the field the editor edits, or the view itself.
NSView* focus_view(NSResponder* responder) {
  if (auto* editor = dynamic_cast<NSText*>(responder))
    return editor->field();
  return dynamic_cast<NSView*>(responder);
}

bool is_inside(const NSView* view, const NSView& ancestor) {
  for (; view; view = view->superview())
    if (view == &ancestor)
      return true;
  return false;
}

} // namespace

bool NSWindow::make_first_responder(NSResponder* responder) {
  if (!responder)
    responder = this;
  NSResponder* current = first_responder();
  if (current == responder)
    return true;
  if (responder != this) {
    auto* view = dynamic_cast<NSView*>(responder);
    if (!view || view->window() != this || view->is_hidden_or_has_hidden_ancestor() ||
        !view->accepts_first_responder() || view->weak_from_this().expired())
      return false;
  }
  if (current != this && !current->resign_first_responder())
    return false;
  end_editing();
  first_responder_.reset();
  if (responder == this)
    return true;
  if (!responder->become_first_responder())
    return false;
  if (auto* field = dynamic_cast<NSTextField*>(responder); field && field->is_editable()) {
    NSText& editor = *field_editor_;
    editor.field_ = field;
    editor.text_ = field->text_;
    editor.selected_ = {0, metrics::utf16_length(editor.text_)};
    editor.edited_ = false;
    first_responder_ = field_editor_;
    return true;
  }
  first_responder_ = std::static_pointer_cast<NSResponder>(responder->shared_from_this());
  return true;
}

void NSWindow::end_editing() {
  NSText& editor = *field_editor_;
  NSTextField* field = editor.field_;
  if (!field)
    return;
  field->text_ = editor.text_;
  bool send = editor.edited_ && field->cell_.sends_action_on_end_editing();
  editor.field_ = nullptr;
  if (first_responder_.lock() == field_editor_)
    first_responder_.reset();
  if (send)
    field->send_action();
}

void NSWindow::view_leaving(NSView& view) {
  if (is_inside(focus_view(first_responder()), view)) {
    end_editing();
    first_responder_.reset();
  }
}

std::vector<NSView*> NSWindow::key_view_loop() const {
  std::vector<NSView*> views;
  for (NSView* v : shown_views(content_view_.get()))
    if (v->accepts_first_responder())
      views.push_back(v);
  // Top to bottom, then left to right, by the top-left corner of what is shown of each view.
  auto corner = [](NSView* v) {
    NSView* shown = v;
    if (auto* sv = dynamic_cast<NSScrollView*>(v->superview()); sv && sv->document_view() == v)
      shown = sv;
    NSPoint top_left = shown->convert_point_to_view(
        {0, shown->is_flipped() ? 0 : shown->frame().size.height}, nullptr);
    return std::pair(-top_left.y, top_left.x);
  };
  std::stable_sort(views.begin(), views.end(),
                   [&](NSView* a, NSView* b) { return corner(a) < corner(b); });
  return views;
}

void NSWindow::select_next_key_view() {
  auto loop = key_view_loop();
  if (loop.empty())
    return;
  auto it = std::find(loop.begin(), loop.end(), focus_view(first_responder()));
  make_first_responder(it == loop.end() || it + 1 == loop.end() ? loop.front() : *(it + 1));
}

void NSWindow::select_previous_key_view() {
  auto loop = key_view_loop();
  if (loop.empty())
    return;
  auto it = std::find(loop.begin(), loop.end(), focus_view(first_responder()));
  make_first_responder(it == loop.end() || it == loop.begin() ? loop.back() : *(it - 1));
}

void NSWindow::begin_sheet(std::shared_ptr<NSWindow> sheet,
                           std::function<void(NSModalResponse)> handler) {
  if (!sheet || sheet.get() == this || sheet->sheet_parent_)
    return;
  sheet->sheet_parent_ = this;
  // A sheet hangs from the top of the window, centred.
  NSRect& r = sheet->content_rect_;
  r.origin = {content_rect_.origin.x + std::floor((content_rect_.size.width - r.size.width) / 2),
              content_rect_.origin.y + content_rect_.size.height - r.size.height};
  sheets_.push_back({sheet, std::move(handler)});
  if (sheets_.size() == 1)
    sheet->visible_ = true;
}

void NSWindow::end_sheet(NSWindow& sheet, NSModalResponse response) {
  auto it = std::find_if(sheets_.begin(), sheets_.end(),
                         [&](const PendingSheet& p) { return p.sheet.get() == &sheet; });
  if (it == sheets_.end())
    return;
  auto keep = weak_from_this().lock();
  PendingSheet ended = std::move(*it);
  sheets_.erase(it);
  ended.sheet->sheet_parent_ = nullptr;
  ended.sheet->visible_ = false;
  if (!sheets_.empty())
    sheets_.front().sheet->visible_ = true;
  if (ended.handler)
    ended.handler(response);
}

NSWindow* NSWindow::attached_sheet() const {
  return sheets_.empty() ? nullptr : sheets_.front().sheet.get();
}

bool NSWindow::perform_key_equivalent(NSEvent& event) {
  return content_view_ && !content_view_->is_hidden() &&
         content_view_->perform_key_equivalent(event);
}

void NSWindow::key_down(NSEvent& event) {
  if (event.key_code() != key_code::kTab)
    return; // the end of the chain: AppKit beeps
  if (event.modifier_flags() & NSEventModifierFlagShift)
    select_previous_key_view();
  else
    select_next_key_view();
}

void NSWindow::send_event(NSEvent& event) {
  auto keep = weak_from_this().lock();
  event.set_window(this);
  if (event.type() == NSEventType::KeyDown) {
    first_responder()->key_down(event);
    return;
  }
  // A window with a sheet takes no clicks; a hidden or miniaturized one is not under the mouse.
  if (attached_sheet() || !visible_ || miniaturized_ || !content_view_)
    return;
  if (event.type() != NSEventType::LeftMouseDown && event.type() != NSEventType::RightMouseDown)
    return;
  NSView* hit = content_view_->hit_test(event.location_in_window());
  if (!hit)
    return;
  auto hold = hit->weak_from_this().lock();
  if (event.type() == NSEventType::LeftMouseDown) {
    if (!sheet_parent_) {
      // A click brings the window and its application to the front.
      app_->activate_ignoring_other_apps(true);
      app_->order_in(*this);
    }
    hit->mouse_down(event);
  } else {
    hit->right_mouse_down(event);
  }
}

NSWindow& NSWindow::key_target() {
  NSWindow* sheet = attached_sheet();
  return sheet ? sheet->key_target() : *this;
}

} // namespace platform::appkit
