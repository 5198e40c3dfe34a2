// NSApplication: the application of one main run loop (the JavaScript thread's), with its
// windows, the key window, the main menu, the open context menu and the control surface.
//
// There is one application per main run loop, made by the first `shared_application` on it and
// kept while anything holds it (each window does). It never quits the host: the main menu's Quit
// is logged to sim/log.jsonl like its other items.
#pragma once

#include "platform/appkit/event.h"
#include "platform/appkit/object.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::cf {
class MainRunLoop;
}

namespace platform::appkit {

class ControlSurface;
class NSMenu;
class NSMenuItem;
class NSView;
class NSWindow;

class NSApplication : public NSResponder {
public:
  /// NSApp of the main run loop `loop`, made on first use. On the loop's thread.
  static std::shared_ptr<NSApplication> shared_application(cf::MainRunLoop& loop);
  explicit NSApplication(std::shared_ptr<cf::MainRunLoop> loop);
  ~NSApplication() override;

  cf::MainRunLoop& run_loop() const { return *loop_; }

  /// The application menu: Quit (Cmd+Q), Hide (Cmd+H), Hide Others (Option+Cmd+H), Minimize
  /// (Cmd+M) and Minimize All (Option+Cmd+M). A chosen item is logged as
  /// {"api":"mainMenu","item":TITLE}; Minimize and Minimize All also miniaturize the key window
  /// or every window, Hide hides the application; Quit and Hide Others do nothing more.
  const std::shared_ptr<NSMenu>& main_menu() const { return main_menu_; }

  /// sendEvent:: a key press goes as a key equivalent to the key window, then to the main menu,
  /// then as keyDown: to the key window's first responder; a mouse event to its window. While a
  /// context menu is open it takes the keys: Escape closes it, an item's key equivalent chooses
  /// the item, other keys go nowhere.
  void send_event(NSEvent& event);

  /// The windows on screen (ordered in), front to back; sheets are not among them.
  const std::vector<NSWindow*>& windows() const { return windows_; }
  /// keyWindow: the front window that is neither miniaturized nor hidden, or its attached sheet.
  NSWindow* key_window() const;
  /// The front window, whatever its state: the one the control surface serves.
  NSWindow* front_window() const { return windows_.empty() ? nullptr : windows_.front(); }

  /// activateIgnoringOtherApps:: the application becomes active (and unhidden).
  void activate_ignoring_other_apps(bool flag);
  bool is_active() const { return active_; }
  bool is_hidden() const { return hidden_; }
  /// hide: the application's windows leave the screen until it is activated again.
  void hide();

  /// The open context menu, or null.
  NSMenu* open_menu() const { return open_menu_.get(); }
  /// The view whose context menu is open, or null.
  NSView* open_menu_view() const;

private:
  friend class NSWindow;
  friend class NSMenu;
  friend class NSView;
  void order_in(NSWindow& window);
  void order_out(NSWindow& window);
  void open_context_menu(std::shared_ptr<NSMenu> menu, NSView& view);
  void close_context_menu();
  void build_main_menu();
  void main_menu_chosen(NSObject& sender);

  std::shared_ptr<cf::MainRunLoop> loop_;
  std::shared_ptr<NSMenu> main_menu_;
  std::vector<NSWindow*> windows_;
  bool active_ = false;
  bool hidden_ = false;
  std::shared_ptr<NSMenu> open_menu_;
  std::weak_ptr<NSObject> open_menu_view_;
  std::unique_ptr<ControlSurface> surface_;
};

} // namespace platform::appkit
