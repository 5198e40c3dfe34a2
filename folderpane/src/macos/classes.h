// The window's three classes, declared as the system declares them at run time: the list
// (ZolFileBrowserTable, an NSTableView that knows its pane), the controller
// (ZolFileBrowserController: the window's delegate, the lists' data source and the target of every
// control and menu item) and the window (ZolFolderpane, an NSWindow with a key equivalent of its
// own).
#pragma once

#include "event.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/window.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace folderpane::macos {

namespace ak = platform::appkit;

/// ZolFileBrowserTable: one pane's list.
class ZolFileBrowserTable : public ak::NSTableView {
public:
  explicit ZolFileBrowserTable(std::uint32_t pane) : ak::NSTableView(ak::NSZeroRect), pane_(pane) {}

  std::uint32_t pane() const { return pane_; }
  std::uint32_t generation() const { return generation_; }
  void set_generation(std::uint32_t generation) { generation_ = generation; }

  /// Named keys become "key" events; the rest go on to the table (arrows, type-select).
  void key_down(ak::NSEvent& event) override;
  /// Command keys of the focused list become "key" events, except the application's own.
  bool perform_key_equivalent(ak::NSEvent& event) override;
  /// A right click on an unselected row selects it alone; the selection is kept for the choice.
  std::shared_ptr<ak::NSMenu> menu_for_event(ak::NSEvent& event) override;
  /// Records this pane as the one that last had focus.
  bool become_first_responder() override;

private:
  std::uint32_t pane_;
  std::uint32_t generation_ = 0;
};

/// ZolFileBrowserController.
class ZolFileBrowserController : public ak::NSObject,
                                 public ak::NSTableViewDataSource,
                                 public ak::NSWindowDelegate {
public:
  explicit ZolFileBrowserController(std::vector<std::string> menu_ids)
      : menu_ids_(std::move(menu_ids)) {}

  const std::vector<std::string>& menu_ids() const { return menu_ids_; }
  void set_rows(std::uint32_t pane, std::vector<std::string> rows) {
    rows_[pane] = std::move(rows);
  }

  void double_clicked(ak::NSObject& sender);
  void close_pressed(ak::NSObject& sender);
  void rename_pressed(ak::NSObject& sender);
  void rename_cancel_pressed(ak::NSObject& sender);
  void cancel_transfer_pressed(ak::NSObject& sender);
  void cancel_change_pressed(ak::NSObject& sender);
  void menu_chosen(ak::NSObject& sender);

  ak::NSInteger number_of_rows_in_table_view(ak::NSTableView& table) override;
  std::optional<std::string> table_view_object_value(ak::NSTableView& table,
                                                     ak::NSTableColumn* column,
                                                     ak::NSInteger row) override;
  /// Emits "close" and keeps the window: it goes only when the host calls `close`.
  bool window_should_close(ak::NSWindow& window) override;
  void window_did_resize(ak::NSWindow& window) override;

private:
  std::vector<std::string> menu_ids_; // of every entry that is not a separator, in menu order
  std::array<std::vector<std::string>, 2> rows_;
};

/// ZolFolderpane: the window.
class ZolFolderpane : public ak::NSWindow {
public:
  using ak::NSWindow::NSWindow;
  /// Cmd+W asks to close, whatever has focus.
  bool perform_key_equivalent(ak::NSEvent& event) override;
};

/// The `Rows` of a list now.
Rows rows_of(const ZolFileBrowserTable& list);
/// The selected rows of a list, ascending.
std::vector<std::int32_t> selected_of(const ak::NSTableView& list);

} // namespace folderpane::macos
