// NSTableView with its data source and delegate, NSTableColumn, NSIndexSet and the NSScrollView
// a table sits in.
//
// A table asks its data source for the number of rows at reloadData and for a row's value only
// when it is looked at (the control surface's tree), so that replacing many rows stays cheap.
// Rows are 20 points high; the table is flipped (row 0 at the top).
#pragma once

#include "platform/appkit/view.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::appkit {

class NSTableView;

/// NSIndexSet: a set of row indexes.
class NSIndexSet {
public:
  NSIndexSet() = default;
  /// indexSetWithIndex:.
  explicit NSIndexSet(NSUInteger index) { indexes_.insert(index); }
  NSIndexSet(std::initializer_list<NSUInteger> indexes) : indexes_(indexes) {}
  /// indexSetWithIndexesInRange:.
  static NSIndexSet in_range(NSRange range);

  NSUInteger count() const { return indexes_.size(); }
  bool contains_index(NSUInteger index) const { return indexes_.count(index) != 0; }
  /// firstIndex, lastIndex: NSNotFound when empty.
  NSUInteger first_index() const;
  NSUInteger last_index() const;
  /// indexGreaterThanIndex:: NSNotFound when there is none.
  NSUInteger index_greater_than_index(NSUInteger index) const;
  /// NSMutableIndexSet addIndex: and removeIndex:.
  void add_index(NSUInteger index) { indexes_.insert(index); }
  void remove_index(NSUInteger index) { indexes_.erase(index); }
  const std::set<NSUInteger>& indexes() const { return indexes_; }
  bool operator==(const NSIndexSet&) const = default;

private:
  std::set<NSUInteger> indexes_;
};

class NSTableColumn {
public:
  /// initWithIdentifier:.
  explicit NSTableColumn(std::string identifier) : identifier_(std::move(identifier)) {}
  const std::string& identifier() const { return identifier_; }
  CGFloat width() const { return width_; }
  void set_width(CGFloat width) { width_ = width; }
  bool is_editable() const { return editable_; }
  void set_editable(bool editable) { editable_ = editable; }

private:
  std::string identifier_;
  CGFloat width_ = 100;
  bool editable_ = true;
};

/// NSTableViewDataSource.
class NSTableViewDataSource {
public:
  virtual ~NSTableViewDataSource() = default;
  /// numberOfRowsInTableView:.
  virtual NSInteger number_of_rows_in_table_view(NSTableView& table) = 0;
  /// tableView:objectValueForTableColumn:row:: the row's text, or none (nil).
  virtual std::optional<std::string>
  table_view_object_value(NSTableView& table, NSTableColumn* column, NSInteger row) = 0;
};

/// NSTableViewDelegate.
class NSTableViewDelegate {
public:
  virtual ~NSTableViewDelegate() = default;
  /// tableViewSelectionDidChange:: after the selection changed by a click, a key or selectAll:
  /// (not by selectRowIndexes:byExtendingSelection:, as in AppKit).
  virtual void table_view_selection_did_change(NSTableView& table) { (void)table; }
};

class NSTableView : public NSControl {
public:
  explicit NSTableView(NSRect frame = NSZeroRect) : NSControl(frame) {}

  void add_table_column(std::shared_ptr<NSTableColumn> column);
  const std::vector<std::shared_ptr<NSTableColumn>>& table_columns() const { return columns_; }
  /// setHeaderView:: only whether there is one is modelled.
  void set_has_header_view(bool has) { has_header_ = has; }
  bool has_header_view() const { return has_header_; }
  bool allows_multiple_selection() const { return multiple_; }
  void set_allows_multiple_selection(bool allows) { multiple_ = allows; }

  void set_data_source(std::weak_ptr<NSTableViewDataSource> source) {
    data_source_ = std::move(source);
  }
  std::shared_ptr<NSTableViewDataSource> data_source() const { return data_source_.lock(); }
  void set_delegate(std::weak_ptr<NSTableViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  /// setDoubleAction:: sent to the target on a double click.
  void set_double_action(Selector action) { double_action_ = action; }
  Selector double_action() const { return double_action_; }

  /// reloadData: asks the data source for the number of rows again; a selection beyond the new
  /// last row is dropped.
  void reload_data();
  /// numberOfRows as of the last reloadData.
  NSInteger number_of_rows() const { return rows_; }
  /// The value of a row from the data source (first column), or none.
  std::optional<std::string> row_text(NSInteger row);

  /// selectedRow: the last row selected or added to the selection, -1 when none.
  NSInteger selected_row() const { return selected_row_; }
  const NSIndexSet& selected_row_indexes() const { return selection_; }
  NSInteger number_of_selected_rows() const { return static_cast<NSInteger>(selection_.count()); }
  bool is_row_selected(NSInteger row) const;
  /// selectRowIndexes:byExtendingSelection:: indexes beyond the rows are ignored; selectedRow
  /// becomes the last of the given indexes (unchanged when none is usable and `extend`).
  void select_row_indexes(const NSIndexSet& indexes, bool extend);
  void deselect_all();
  void deselect_row(NSInteger row);
  /// selectAll:: every row, when multiple selection is allowed.
  void select_all(NSObject* sender);
  /// The row of the last click (also a right click), -1 for a click below the last row or
  /// before any click.
  NSInteger clicked_row() const { return clicked_row_; }

  /// rowAtPoint:: the row at `point` (table coordinates, flipped), -1 outside the rows.
  NSInteger row_at_point(NSPoint point) const;
  /// rectOfRow:.
  NSRect rect_of_row(NSInteger row) const;
  /// scrollRowToVisible:: scrolls the enclosing scroll view just enough to show the row whole.
  void scroll_row_to_visible(NSInteger row);

  bool is_flipped() const override { return true; }
  bool accepts_first_responder() const override { return true; }
  /// Up and Down move the selection to the row above or below (Shift extends it), scrolling it
  /// into view; other keys go to the next responder.
  void key_down(NSEvent& event) override;
  /// Selects as a click does (Shift extends to the row, Command toggles it), makes the table
  /// first responder and sends the double action on a second click.
  void mouse_down(NSEvent& event) override;
  /// Sets the clicked row and shows the menu of menuForEvent: as a context menu.
  void right_mouse_down(NSEvent& event) override;
  std::string accessibility_role() const override { return "AXTable"; }

  /// The height of all rows.
  CGFloat rows_height() const;

private:
  void set_selection(NSIndexSet indexes, NSInteger selected_row, bool notify);
  NSInteger row_of_event(const NSEvent& event) const;

  std::vector<std::shared_ptr<NSTableColumn>> columns_;
  bool has_header_ = true;
  bool multiple_ = false;
  std::weak_ptr<NSTableViewDataSource> data_source_;
  std::weak_ptr<NSTableViewDelegate> delegate_;
  Selector double_action_ = nullptr;
  NSInteger rows_ = 0;
  NSIndexSet selection_;
  NSInteger selected_row_ = -1;
  NSInteger anchor_row_ = -1;
  NSInteger clicked_row_ = -1;
};

/// NSScrollView: shows a part of its document view; the clip view is folded into it.
class NSScrollView : public NSView {
public:
  explicit NSScrollView(NSRect frame = NSZeroRect) : NSView(frame) {}

  /// setDocumentView:: the document view becomes the scroll view's only subview.
  void set_document_view(std::shared_ptr<NSView> view);
  NSView* document_view() const { return document_.get(); }
  bool has_vertical_scroller() const { return vertical_scroller_; }
  void set_has_vertical_scroller(bool has) { vertical_scroller_ = has; }
  /// NSBorderType: 0 none, 1 line, 2 bezel, 3 groove.
  int border_type() const { return border_type_; }
  void set_border_type(int type) { border_type_ = type; }
  /// documentVisibleRect: the part of the document shown, in the document's coordinates.
  NSRect document_visible_rect() const;
  /// Scrolls so that the document's point `y` (flipped) is at the top, kept within the document.
  void scroll_to(CGFloat y);

  /// tile: fits the document view to the scroll view's width and its content's height (a
  /// table's rows), at least the scroll view's height, and keeps the scroll position within it.
  void tile();

  void set_frame(NSRect frame) override;
  std::string accessibility_role() const override { return "AXScrollArea"; }

  NSView* hit_test(NSPoint point) override;

private:
  void clamp_scroll();

  std::shared_ptr<NSView> document_;
  bool vertical_scroller_ = false;
  int border_type_ = 0;
  CGFloat scroll_y_ = 0;
};

} // namespace platform::appkit
