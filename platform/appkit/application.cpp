// The application of a main run loop: its windows front to back, the key window, the main menu,
// the open context menu and the control surface while a window is on screen.
#include "platform/appkit/application.h"

#include "platform/appkit/control_surface.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/corefoundation/main_run_loop.h"
#include "platform/system/never_destroyed.h"
#include "platform/system/sim_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace platform::appkit {
namespace {

struct AppOfLoop {
  const cf::MainRunLoop* loop;
  std::weak_ptr<NSApplication> app;
};

/// The applications of the live loops. Never destroyed: no destructor of the add-on's image runs
/// at exit. Only loop threads touch it, each for its own entry, and only the main thread makes
/// windows, so the entries of other threads are never looked at while they change.
std::vector<AppOfLoop>& applications() {
  static NeverDestroyed<std::vector<AppOfLoop>> all;
  return all.value;
}

struct MainMenuItem {
  std::string_view title;
  std::string_view key;
  NSEventModifierFlags mask;
};

constexpr MainMenuItem kMainMenu[] = {
    {.title = "Quit", .key = "q", .mask = NSEventModifierFlagCommand},
    {.title = "Hide", .key = "h", .mask = NSEventModifierFlagCommand},
    {.title = "Hide Others",
     .key = "h",
     .mask = NSEventModifierFlagOption | NSEventModifierFlagCommand},
    {.title = "Minimize", .key = "m", .mask = NSEventModifierFlagCommand},
    {.title = "Minimize All",
     .key = "m",
     .mask = NSEventModifierFlagOption | NSEventModifierFlagCommand},
};

} // namespace

std::shared_ptr<NSApplication> NSApplication::shared_application(cf::MainRunLoop& loop) {
  static std::mutex mutex; // trivially destructible on this platform's C library
  std::lock_guard lock(mutex);
  auto& all = applications();
  std::erase_if(all, [](const AppOfLoop& a) { return a.app.expired(); });
  for (const auto& a : all)
    if (a.loop == &loop)
      if (auto app = a.app.lock())
        return app;
  auto app = std::make_shared<NSApplication>(loop.shared_from_this());
  app->build_main_menu();
  all.push_back({&loop, app});
  return app;
}

NSApplication::NSApplication(std::shared_ptr<cf::MainRunLoop> loop) : loop_(std::move(loop)) {}

NSApplication::~NSApplication() = default;

void NSApplication::build_main_menu() {
  main_menu_ = std::make_shared<NSMenu>("Application");
  auto self = std::static_pointer_cast<NSObject>(shared_from_this());
  for (const auto& entry : kMainMenu) {
    auto item = std::make_shared<NSMenuItem>(std::string(entry.title),
                                             selector<&NSApplication::main_menu_chosen>,
                                             std::string(entry.key));
    item->set_key_equivalent_modifier_mask(entry.mask);
    item->set_target(self);
    main_menu_->add_item(std::move(item));
  }
}

void NSApplication::main_menu_chosen(NSObject& sender) {
  auto* item = dynamic_cast<NSMenuItem*>(&sender);
  if (!item)
    return;
  sim::append_log({{"api", "mainMenu"}, {"item", item->title()}});
  // Quit and Hide Others are only logged: the host is never quit.
  if (item->title() == "Hide") {
    hide();
  } else if (item->title() == "Minimize") {
    for (NSWindow* w : windows_)
      if (!w->is_miniaturized()) {
        w->miniaturize();
        break;
      }
  } else if (item->title() == "Minimize All") {
    auto all = windows_;
    for (NSWindow* w : all)
      w->miniaturize();
  }
}

void NSApplication::send_event(NSEvent& event) {
  auto keep = shared_from_this();
  if (event.type() == NSEventType::KeyDown) {
    if (open_menu_) {
      // A context menu being tracked takes the keys: Escape dismisses it, an item's key
      // equivalent chooses that item, and any other key goes nowhere.
      auto menu = open_menu_;
      if (event.key_code() == key_code::kEscape)
        close_context_menu();
      else
        menu->perform_key_equivalent(event);
      return;
    }
    NSWindow* key = key_window();
    if (!key)
      return;
    auto hold = key->weak_from_this().lock();
    event.set_window(key);
    if (key->perform_key_equivalent(event) || main_menu_->perform_key_equivalent(event))
      return;
    key->send_event(event);
    return;
  }
  if (open_menu_) {
    close_context_menu(); // a click anywhere ends the tracking, choosing nothing
    if (event.type() == NSEventType::LeftMouseDown)
      return;
  }
  if (NSWindow* w = event.window())
    w->send_event(event);
}

NSWindow* NSApplication::key_window() const {
  if (hidden_)
    return nullptr;
  for (NSWindow* w : windows_)
    if (w->is_visible() && !w->is_miniaturized())
      return &w->key_target();
  return nullptr;
}

void NSApplication::activate_ignoring_other_apps(bool) {
  active_ = true;
  hidden_ = false;
}

void NSApplication::hide() {
  hidden_ = true;
  active_ = false;
}

NSView* NSApplication::open_menu_view() const {
  return dynamic_cast<NSView*>(open_menu_view_.lock().get());
}

void NSApplication::order_in(NSWindow& window) {
  std::erase(windows_, &window);
  windows_.insert(windows_.begin(), &window);
  if (!surface_)
    surface_ = ControlSurface::start(*this);
}

void NSApplication::order_out(NSWindow& window) {
  std::erase(windows_, &window);
  if (NSView* view = open_menu_view(); view && view->window() == &window)
    close_context_menu();
  if (windows_.empty())
    surface_.reset();
}

void NSApplication::open_context_menu(std::shared_ptr<NSMenu> menu, NSView& view) {
  close_context_menu();
  menu->tracking_app_ = this;
  open_menu_ = std::move(menu);
  open_menu_view_ = view.weak_from_this();
}

void NSApplication::close_context_menu() {
  if (auto menu = std::exchange(open_menu_, nullptr))
    menu->tracking_app_ = nullptr;
  open_menu_view_.reset();
}

} // namespace platform::appkit
