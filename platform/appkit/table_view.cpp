// Tables: rows from the data source, the selection and its selectedRow, clicks, arrow keys and
// context menus; and the scroll view that shows part of a table.
#include "platform/appkit/table_view.h"

#include "platform/appkit/event.h"
#include "platform/appkit/text_metrics.h"
#include "platform/appkit/window.h"

#include <algorithm>
#include <cmath>

namespace platform::appkit {

NSIndexSet NSIndexSet::in_range(NSRange range) {
  NSIndexSet set;
  for (NSUInteger i = 0; i < range.length; ++i)
    set.indexes_.insert(set.indexes_.end(), range.location + i);
  return set;
}

NSUInteger NSIndexSet::first_index() const {
  return indexes_.empty() ? static_cast<NSUInteger>(NSNotFound) : *indexes_.begin();
}

NSUInteger NSIndexSet::last_index() const {
  return indexes_.empty() ? static_cast<NSUInteger>(NSNotFound) : *indexes_.rbegin();
}

NSUInteger NSIndexSet::index_greater_than_index(NSUInteger index) const {
  auto it = indexes_.upper_bound(index);
  return it == indexes_.end() ? static_cast<NSUInteger>(NSNotFound) : *it;
}

void NSTableView::add_table_column(std::shared_ptr<NSTableColumn> column) {
  if (column)
    columns_.push_back(std::move(column));
}

void NSTableView::reload_data() {
  auto source = data_source_.lock();
  rows_ = source ? std::max<NSInteger>(source->number_of_rows_in_table_view(*this), 0) : 0;
  NSIndexSet kept;
  for (NSUInteger i : selection_.indexes())
    if (static_cast<NSInteger>(i) < rows_)
      kept.add_index(i);
  NSInteger selected = selected_row_ < rows_ ? selected_row_ : -1;
  if (selected < 0 && kept.count() > 0)
    selected = static_cast<NSInteger>(kept.last_index());
  set_selection(std::move(kept), selected, false);
  if (clicked_row_ >= rows_)
    clicked_row_ = -1;
  if (auto* scroll = dynamic_cast<NSScrollView*>(superview()))
    scroll->tile();
}

std::optional<std::string> NSTableView::row_text(NSInteger row) {
  auto source = data_source_.lock();
  if (!source || row < 0 || row >= rows_)
    return std::nullopt;
  return source->table_view_object_value(*this, columns_.empty() ? nullptr : columns_[0].get(),
                                         row);
}

bool NSTableView::is_row_selected(NSInteger row) const {
  return row >= 0 && selection_.contains_index(static_cast<NSUInteger>(row));
}

void NSTableView::set_selection(NSIndexSet indexes, NSInteger selected_row, bool notify) {
  bool changed = !(indexes == selection_);
  selection_ = std::move(indexes);
  selected_row_ = selected_row;
  if (changed && notify)
    if (auto delegate = delegate_.lock())
      delegate->table_view_selection_did_change(*this);
}

void NSTableView::select_row_indexes(const NSIndexSet& indexes, bool extend) {
  NSIndexSet usable;
  for (NSUInteger i : indexes.indexes())
    if (i < static_cast<NSUInteger>(rows_))
      usable.add_index(i);
  if (!multiple_ && usable.count() > 1)
    usable = NSIndexSet(usable.last_index());
  NSIndexSet next = extend && multiple_ ? selection_ : NSIndexSet();
  for (NSUInteger i : usable.indexes())
    next.add_index(i);
  NSInteger selected = usable.count() > 0 ? static_cast<NSInteger>(usable.last_index())
                       : extend           ? selected_row_
                                          : -1;
  anchor_row_ = selected;
  set_selection(std::move(next), selected, false);
}

void NSTableView::deselect_all() {
  anchor_row_ = -1;
  set_selection({}, -1, false);
}

void NSTableView::deselect_row(NSInteger row) {
  if (!is_row_selected(row))
    return;
  NSIndexSet next = selection_;
  next.remove_index(static_cast<NSUInteger>(row));
  NSInteger selected = selected_row_;
  if (selected == row)
    selected = next.count() > 0 ? static_cast<NSInteger>(next.last_index()) : -1;
  set_selection(std::move(next), selected, false);
}

void NSTableView::select_all(NSObject*) {
  if (!multiple_ || rows_ == 0)
    return;
  set_selection(NSIndexSet::in_range({0, static_cast<NSUInteger>(rows_)}), rows_ - 1, true);
}

NSInteger NSTableView::row_at_point(NSPoint point) const {
  if (point.y < 0 || point.x < 0 || point.x >= frame().size.width)
    return -1;
  auto row = static_cast<NSInteger>(std::floor(point.y / metrics::kRowHeight));
  return row < rows_ ? row : -1;
}

NSRect NSTableView::rect_of_row(NSInteger row) const {
  return NSMakeRect(0, static_cast<CGFloat>(row) * metrics::kRowHeight, frame().size.width,
                    metrics::kRowHeight);
}

CGFloat NSTableView::rows_height() const {
  return static_cast<CGFloat>(rows_) * metrics::kRowHeight;
}

void NSTableView::scroll_row_to_visible(NSInteger row) {
  auto* scroll = dynamic_cast<NSScrollView*>(superview());
  if (!scroll || row < 0 || row >= rows_)
    return;
  NSRect visible = scroll->document_visible_rect();
  NSRect r = rect_of_row(row);
  if (r.origin.y < visible.origin.y)
    scroll->scroll_to(r.origin.y);
  else if (r.origin.y + r.size.height > visible.origin.y + visible.size.height)
    scroll->scroll_to(r.origin.y + r.size.height - visible.size.height);
}

void NSTableView::key_down(NSEvent& event) {
  bool down = event.key_code() == key_code::kDownArrow;
  if (!down && event.key_code() != key_code::kUpArrow) {
    NSControl::key_down(event);
    return;
  }
  if (rows_ == 0)
    return;
  NSInteger target = selected_row_ < 0 ? (down ? 0 : rows_ - 1)
                     : down            ? std::min(selected_row_ + 1, rows_ - 1)
                                       : std::max<NSInteger>(selected_row_ - 1, 0);
  bool extend = multiple_ && (event.modifier_flags() & NSEventModifierFlagShift);
  NSIndexSet next = extend ? selection_ : NSIndexSet();
  next.add_index(static_cast<NSUInteger>(target));
  if (!extend)
    anchor_row_ = target;
  set_selection(std::move(next), target, true);
  scroll_row_to_visible(target);
}

NSInteger NSTableView::row_of_event(const NSEvent& event) const {
  return row_at_point(convert_point_from_view(event.location_in_window(), nullptr));
}

void NSTableView::mouse_down(NSEvent& event) {
  NSInteger row = row_of_event(event);
  if (NSWindow* w = window())
    w->make_first_responder(this);
  clicked_row_ = row;
  NSEventModifierFlags flags = event.modifier_flags();
  if (row >= 0 && multiple_ && (flags & NSEventModifierFlagCommand)) {
    NSIndexSet next = selection_;
    NSInteger selected = row;
    if (is_row_selected(row)) {
      next.remove_index(static_cast<NSUInteger>(row));
      selected = selected_row_ == row
                     ? (next.count() ? static_cast<NSInteger>(next.last_index()) : -1)
                     : selected_row_;
    } else {
      next.add_index(static_cast<NSUInteger>(row));
    }
    anchor_row_ = row;
    set_selection(std::move(next), selected, true);
  } else if (row >= 0 && multiple_ && (flags & NSEventModifierFlagShift) && anchor_row_ >= 0 &&
             anchor_row_ < rows_) {
    NSIndexSet next;
    for (NSInteger i = std::min(anchor_row_, row); i <= std::max(anchor_row_, row); ++i)
      next.add_index(static_cast<NSUInteger>(i));
    set_selection(std::move(next), row, true);
  } else if (row >= 0) {
    anchor_row_ = row;
    set_selection(NSIndexSet(static_cast<NSUInteger>(row)), row, true);
  } else {
    anchor_row_ = -1;
    set_selection({}, -1, true);
  }
  if (event.click_count() == 2)
    appkit::send_action(double_action_, target(), *this);
}

void NSTableView::right_mouse_down(NSEvent& event) {
  clicked_row_ = row_of_event(event);
  NSControl::right_mouse_down(event);
}

void NSScrollView::set_document_view(std::shared_ptr<NSView> view) {
  if (document_)
    document_->remove_from_superview();
  document_ = std::move(view);
  if (document_)
    add_subview(document_);
  tile();
}

NSRect NSScrollView::document_visible_rect() const {
  return NSMakeRect(0, scroll_y_, frame().size.width, frame().size.height);
}

void NSScrollView::scroll_to(CGFloat y) {
  scroll_y_ = y;
  clamp_scroll();
}

void NSScrollView::clamp_scroll() {
  CGFloat content = document_ ? document_->frame().size.height : 0;
  scroll_y_ = std::clamp(scroll_y_, 0.0, std::max(content - frame().size.height, 0.0));
}

void NSScrollView::tile() {
  if (document_) {
    CGFloat height = document_->frame().size.height;
    if (auto* table = dynamic_cast<NSTableView*>(document_.get()))
      height = table->rows_height();
    document_->set_frame(
        NSMakeRect(0, 0, frame().size.width, std::max(height, frame().size.height)));
  }
  clamp_scroll();
}

void NSScrollView::set_frame(NSRect frame) {
  NSView::set_frame(frame);
  tile();
}

NSView* NSScrollView::hit_test(NSPoint point) {
  if (is_hidden() || !NSPointInRect(point, frame()))
    return nullptr;
  if (document_ && !document_->is_hidden()) {
    NSPoint p = document_->from_superview(from_superview(point));
    if (NSPointInRect(p, document_->bounds()))
      return document_.get();
  }
  return this;
}

} // namespace platform::appkit
