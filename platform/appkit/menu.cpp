// Menus: items with key equivalents and tags, choosing an item, and context menu tracking.
#include "platform/appkit/menu.h"

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

#include <algorithm>

namespace platform::appkit {

std::shared_ptr<NSMenuItem> NSMenuItem::separator_item() {
  auto item = std::make_shared<NSMenuItem>();
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

NSMenu::~NSMenu() {
  for (auto& item : items_)
    item->menu_ = nullptr;
}

void NSMenu::add_item(std::shared_ptr<NSMenuItem> item) {
  if (!item)
    return;
  if (NSMenu* old = item->menu_)
    old->items_.erase(std::remove(old->items_.begin(), old->items_.end(), item), old->items_.end());
  item->menu_ = this;
  items_.push_back(std::move(item));
}

NSInteger NSMenu::index_of_item(const NSMenuItem& item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == &item)
      return static_cast<NSInteger>(i);
  return -1;
}

NSMenuItem* NSMenu::item_with_title(std::string_view title) const {
  for (const auto& item : items_)
    if (!item->is_separator_item() && item->title() == title)
      return item.get();
  return nullptr;
}

bool NSMenu::perform_key_equivalent(NSEvent& event) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    if (!item->is_separator_item() && item->is_enabled() &&
        matches_key_equivalent(event, item->key_equivalent(),
                               item->key_equivalent_modifier_mask())) {
      perform_action_for_item_at_index(static_cast<NSInteger>(i));
      return true;
    }
  }
  return false;
}

void NSMenu::perform_action_for_item_at_index(NSInteger index) {
  if (index < 0 || index >= number_of_items())
    return;
  auto item = items_[static_cast<std::size_t>(index)];
  cancel_tracking_without_animation();
  send_action(item->action(), item->target(), *item);
}

void NSMenu::pop_up_context_menu(const std::shared_ptr<NSMenu>& menu, const NSEvent&,
                                 NSView& view) {
  NSWindow* window = view.window();
  if (menu && window)
    window->application().open_context_menu(menu, view);
}

void NSMenu::cancel_tracking_without_animation() {
  if (tracking_app_)
    tracking_app_->close_context_menu();
}

} // namespace platform::appkit
