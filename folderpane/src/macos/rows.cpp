// The rows and selection of the lists, and which of them has keyboard focus.
#include "views.h"

namespace folderpane::macos {

std::vector<std::int32_t> selected_of(const ak::NSTableView& list) {
  std::vector<std::int32_t> out;
  const ak::NSIndexSet& selection = list.selected_row_indexes();
  const auto none = static_cast<ak::NSUInteger>(ak::NSNotFound);
  for (ak::NSUInteger i = selection.first_index(); i != none;
       i = selection.index_greater_than_index(i))
    out.push_back(static_cast<std::int32_t>(i)); // the low 32 bits
  return out;
}

Rows rows_of(const ZolFileBrowserTable& list) {
  return Rows{selected_of(list), static_cast<std::int32_t>(list.selected_row()), list.generation()};
}

void set_rows(Window& window, std::uint32_t pane, const std::vector<std::string>& rows,
              std::int32_t focused, const std::vector<std::int32_t>& selected,
              std::uint32_t generation) {
  Window::Views& v = window.views();
  ZolFileBrowserTable& list = *v.lists[pane];
  list.set_generation(generation);
  v.controller->set_rows(pane, rows);
  list.reload_data();
  const auto n = static_cast<std::int64_t>(rows.size());
  const bool focused_valid = focused >= 0 && focused < n;
  bool focused_usable = false;
  ak::NSIndexSet indexes;
  for (std::int32_t index : selected) {
    if (index < 0 || index >= n)
      continue;
    if (focused_valid && index == focused)
      focused_usable = true;
    else
      indexes.add_index(static_cast<ak::NSUInteger>(index));
  }
  // An empty set clears the selection.
  list.select_row_indexes(indexes, false);
  if (!focused_valid)
    return;
  // Added on its own, so that it becomes the list's selectedRow.
  if (focused_usable)
    list.select_row_indexes(ak::NSIndexSet(static_cast<ak::NSUInteger>(focused)), true);
  list.scroll_row_to_visible(focused);
}

std::int32_t focused_row(Window& window, std::uint32_t pane) {
  return static_cast<std::int32_t>(window.views().lists[pane]->selected_row());
}

std::vector<std::int32_t> selected_rows(Window& window, std::uint32_t pane) {
  return selected_of(*window.views().lists[pane]);
}

std::int32_t focused_pane(Window& window) {
  Window::Views& v = window.views();
  ak::NSResponder* first = v.window->first_responder();
  for (std::int32_t pane = 0; pane < 2; ++pane)
    if (first == v.lists[pane].get())
      return pane;
  return -1;
}

void focus_list(Window& window, std::uint32_t pane) {
  Window::Views& v = window.views();
  v.window->make_first_responder(v.lists[pane].get());
}

} // namespace folderpane::macos
