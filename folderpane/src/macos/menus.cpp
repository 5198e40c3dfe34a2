// Context menus and double clicks of the lists.
//
// A menu item's tag is pane x 1000 + its index among the entries that are not separators, as the
// host's menus have always been tagged. A choice is routed by the menu that holds the item and
// its place there rather than by the tag, which cannot tell the panes apart beyond 1000 entries.
#include "pane_state.h"
#include "platform/appkit/menu.h"
#include "views.h"

namespace folderpane::macos {

namespace {

struct MenuChoice {
  std::uint32_t pane;
  std::size_t entry; // among the entries that are not separators
};

// The pane whose list shows `menu`, and the entry `item` is in it.
std::optional<MenuChoice> choice_of(const Window::Views& v, const ak::NSMenuItem& item) {
  const ak::NSMenu* menu = item.menu();
  if (menu == nullptr || item.is_separator_item())
    return std::nullopt;
  for (std::uint32_t pane = 0; pane < 2; ++pane) {
    if (v.lists[pane]->menu().get() != menu)
      continue;
    ak::NSInteger place = menu->index_of_item(item);
    if (place < 0)
      return std::nullopt;
    std::size_t entry = 0;
    for (ak::NSInteger i = 0; i < place; ++i)
      entry += menu->item_array()[i]->is_separator_item() ? 0 : 1;
    return MenuChoice{pane, entry};
  }
  return std::nullopt;
}

} // namespace

std::shared_ptr<ak::NSMenu> ZolFileBrowserTable::menu_for_event(ak::NSEvent& event) {
  ak::NSPoint point = convert_point_from_view(event.location_in_window(), nullptr);
  ak::NSInteger row = row_at_point(point);
  if (row >= 0 && !is_row_selected(row))
    select_row_indexes(ak::NSIndexSet(static_cast<ak::NSUInteger>(row)), false);
  with_views([this](Window::Views& v) { v.menu_rows = MenuRows{pane_, rows_of(*this)}; });
  return ak::NSTableView::menu_for_event(event);
}

void ZolFileBrowserController::menu_chosen(ak::NSObject& sender) {
  auto* item = dynamic_cast<ak::NSMenuItem*>(&sender);
  // Not by the tag: an entry beyond the 1000th of pane 1 carries one above 1999 and is still
  // that pane's.
  if (item == nullptr)
    return;
  std::optional<MenuEvent> event;
  with_views([&](Window::Views& v) {
    std::optional<MenuChoice> choice = choice_of(v, *item);
    if (!choice || choice->entry >= menu_ids_.size())
      return;
    std::optional<MenuRows> snapshot = std::exchange(v.menu_rows, std::nullopt);
    Rows rows = snapshot && snapshot->pane == choice->pane ? std::move(snapshot->rows)
                                                           : rows_of(*v.lists[choice->pane]);
    event = MenuEvent{choice->pane, menu_ids_[choice->entry], std::move(rows)};
  });
  if (event)
    emit(std::move(*event));
}

void ZolFileBrowserController::double_clicked(ak::NSObject& sender) {
  auto* list = dynamic_cast<ZolFileBrowserTable*>(&sender);
  if (list == nullptr)
    return;
  ak::NSInteger row = list->clicked_row();
  ak::NSInteger pane = list->tag();
  if (row < 0 || pane < 0 || pane > 1)
    return;
  std::optional<ActivateEvent> event;
  with_views([&](Window::Views&) {
    Rows rows = rows_of(*list);
    rows.focused = static_cast<std::int32_t>(row);
    event = ActivateEvent{static_cast<std::uint32_t>(pane), std::move(rows)};
  });
  if (event)
    emit(std::move(*event));
}

} // namespace folderpane::macos
