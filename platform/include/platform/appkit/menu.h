// NSMenu and NSMenuItem: context menus with key equivalents and tags, and their tracking. A
// context menu is open (tracking) from popUpContextMenu:withEvent:forView: until an item is
// chosen or the menu is dismissed; in this headless window system the call returns at once and
// the menu stays open for the control surface (`zolsim ui menu`), one menu at a time.
#pragma once

#include "platform/appkit/event.h"
#include "platform/appkit/object.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::appkit {

class NSApplication;
class NSMenu;
class NSView;

class NSMenuItem : public NSObject {
public:
  NSMenuItem() = default;
  /// initWithTitle:action:keyEquivalent:.
  NSMenuItem(std::string title, Selector action, std::string key_equivalent)
      : title_(std::move(title)), action_(action), key_equivalent_(std::move(key_equivalent)) {}
  /// separatorItem.
  static std::shared_ptr<NSMenuItem> separator_item();

  bool is_separator_item() const { return separator_; }
  const std::string& title() const { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }
  Selector action() const { return action_; }
  void set_action(Selector action) { action_ = action; }
  void set_target(std::weak_ptr<NSObject> target) { target_ = std::move(target); }
  const std::weak_ptr<NSObject>& target() const { return target_; }
  NSInteger tag() const { return tag_; }
  void set_tag(NSInteger tag) { tag_ = tag; }
  /// One character (UTF-8), empty for none.
  const std::string& key_equivalent() const { return key_equivalent_; }
  void set_key_equivalent(std::string key) { key_equivalent_ = std::move(key); }
  /// Command by default, as in AppKit.
  NSEventModifierFlags key_equivalent_modifier_mask() const { return mask_; }
  void set_key_equivalent_modifier_mask(NSEventModifierFlags mask) { mask_ = mask; }
  bool is_enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  /// The menu that holds the item, or null.
  NSMenu* menu() const { return menu_; }

private:
  friend class NSMenu;
  std::string title_;
  Selector action_ = nullptr;
  std::weak_ptr<NSObject> target_;
  NSInteger tag_ = 0;
  std::string key_equivalent_;
  NSEventModifierFlags mask_ = NSEventModifierFlagCommand;
  bool enabled_ = true;
  bool separator_ = false;
  NSMenu* menu_ = nullptr;
};

class NSMenu : public NSObject {
public:
  explicit NSMenu(std::string title = {}) : title_(std::move(title)) {}
  ~NSMenu() override;

  const std::string& title() const { return title_; }
  bool autoenables_items() const { return autoenables_; }
  void set_autoenables_items(bool autoenables) { autoenables_ = autoenables; }
  /// addItem:: the item moves here from any menu that held it.
  void add_item(std::shared_ptr<NSMenuItem> item);
  const std::vector<std::shared_ptr<NSMenuItem>>& item_array() const { return items_; }
  NSInteger number_of_items() const { return static_cast<NSInteger>(items_.size()); }
  /// indexOfItem:: the item's place in this menu, -1 when it is not here.
  NSInteger index_of_item(const NSMenuItem& item) const;
  /// itemWithTitle:: the first item of that title, or null.
  NSMenuItem* item_with_title(std::string_view title) const;

  /// performKeyEquivalent:: chooses the first enabled item whose key equivalent and modifier
  /// mask match the event; YES when one did.
  bool perform_key_equivalent(NSEvent& event);
  /// performActionForItemAtIndex:: closes the menu's tracking and sends the item's action to
  /// its target with the item as sender.
  void perform_action_for_item_at_index(NSInteger index);

  /// popUpContextMenu:withEvent:forView:: opens the menu as the context menu of `view`,
  /// replacing any menu open before. Returns at once; the menu stays open.
  static void pop_up_context_menu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                                  NSView& view);
  /// cancelTrackingWithoutAnimation: closes the menu when it is open, choosing nothing.
  void cancel_tracking_without_animation();
  /// Whether the menu is open.
  bool is_tracking() const { return tracking_app_ != nullptr; }

private:
  friend class NSApplication;
  std::string title_;
  bool autoenables_ = true;
  std::vector<std::shared_ptr<NSMenuItem>> items_;
  NSApplication* tracking_app_ = nullptr; // the application that shows it, while open
};

} // namespace platform::appkit
