// The control surface's requests, carried out on the front window as a person would: key
// presses through the application's dispatch, clicks at a row's place on the screen, menu
// choices, button presses, typing into the focused field, resizing and the title bar's buttons.
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/control_surface.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_metrics.h"
#include "platform/appkit/window.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace platform::appkit {
namespace {

using json = nlohmann::json;
using Answer = tl::expected<nlohmann::ordered_json, std::string>;

tl::unexpected<std::string> refuse(std::string text) { return tl::unexpected(std::move(text)); }

nlohmann::ordered_json ok() { return {{"ok", true}}; }

bool flag(const json& request, const char* key) {
  auto it = request.find(key);
  return it != request.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> text_member(const json& request, const char* key) {
  auto it = request.find(key);
  if (it == request.end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

NSEventModifierFlags modifiers(const json& request) {
  NSEventModifierFlags flags = 0;
  if (flag(request, "ctrl"))
    flags |= NSEventModifierFlagControl;
  if (flag(request, "option"))
    flags |= NSEventModifierFlagOption;
  if (flag(request, "shift"))
    flags |= NSEventModifierFlagShift;
  if (flag(request, "cmd"))
    flags |= NSEventModifierFlagCommand;
  return flags;
}

/// The shown views of `root` of class T, in subview order, depth first.
template <class T> std::vector<T*> views_of(NSView* root) {
  std::vector<T*> out;
  for (NSView* v : shown_views(root))
    if (auto* t = dynamic_cast<T*>(v))
      out.push_back(t);
  return out;
}

Answer key(NSApplication& app, const json& request) {
  auto name = text_member(request, "name");
  if (!name)
    return refuse("a key needs a name");
  std::optional<std::uint16_t> code;
  if (auto it = request.find("code"); it != request.end()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 0xFFFF)
      return refuse("a key code is a whole number from 0 to 65535");
    code = static_cast<std::uint16_t>(it->get<std::int64_t>());
  }
  auto event = key_press(*name, modifiers(request), code, text_member(request, "chars"));
  if (!event)
    return refuse("there is no key " + *name);
  app.send_event(*event);
  return ok();
}

NSTableView* find_table(NSWindow& window, const json& pane) {
  auto tables = views_of<NSTableView>(window.content_view());
  std::string wanted = pane.is_string() ? pane.get<std::string>() : std::string();
  std::size_t index = 0;
  if (pane.is_number_unsigned()) {
    index = pane.get<std::size_t>();
    return index < tables.size() ? tables[index] : nullptr;
  }
  auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
  if (ec == std::errc() && end == wanted.data() + wanted.size() && !wanted.empty())
    return index < tables.size() ? tables[index] : nullptr;
  for (NSTableView* t : tables)
    if (t->accessibility_label() == wanted)
      return t;
  return nullptr;
}

Answer click(NSApplication& app, NSWindow& window, const json& request) {
  auto pane = request.find("pane");
  auto row_it = request.find("row");
  if (pane == request.end() || row_it == request.end() || !row_it->is_number_integer())
    return refuse("a click needs a pane and a row number");
  if (window.attached_sheet())
    return refuse("the window is showing a sheet, which takes the clicks");
  if (!pane->is_string() && !pane->is_number_unsigned())
    return refuse("a pane is a list's place among the window's lists or its label");
  NSTableView* table = find_table(window, *pane);
  if (!table)
    return refuse("there is no list " +
                  (pane->is_string() ? pane->get<std::string>() : pane->dump()));
  auto row = row_it->get<std::int64_t>();
  if (row < 0)
    return refuse("a row number is 0 or more");
  // A person scrolls a row into view before clicking it; below the last row is the empty space.
  NSPoint point;
  if (row < table->number_of_rows()) {
    table->scroll_row_to_visible(row);
    NSRect r = table->rect_of_row(row);
    point = {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
  } else {
    point = {table->frame().size.width / 2, table->rows_height() + metrics::kRowHeight / 2};
  }
  NSPoint in_window = table->convert_point_to_view(point, nullptr);
  if (!window.content_view() || window.content_view()->hit_test(in_window) != table)
    return refuse("row " + std::to_string(row) + " of that list is not on the screen");
  NSEventModifierFlags flags = modifiers(request);
  auto send = [&](NSEventType type, NSInteger count) {
    NSEvent event = NSEvent::mouse_event(type, in_window, flags, count);
    event.set_window(&window);
    app.send_event(event);
  };
  if (flag(request, "right")) {
    send(NSEventType::RightMouseDown, 1);
  } else {
    send(NSEventType::LeftMouseDown, 1);
    if (flag(request, "double"))
      send(NSEventType::LeftMouseDown, 2);
  }
  return ok();
}

Answer menu(NSApplication& app, const json& request) {
  NSMenu* open = app.open_menu();
  if (!open)
    return refuse("no context menu is open");
  if (flag(request, "dismiss")) {
    open->cancel_tracking_without_animation();
    return ok();
  }
  auto label = text_member(request, "label");
  if (!label)
    return refuse("a menu choice needs a label");
  for (NSInteger i = 0; i < open->number_of_items(); ++i) {
    const auto& item = open->item_array()[static_cast<std::size_t>(i)];
    if (item->is_separator_item() || item->title() != *label)
      continue;
    if (!item->is_enabled())
      return refuse("the menu item " + *label + " is disabled");
    auto keep = open->weak_from_this().lock();
    open->perform_action_for_item_at_index(i);
    return ok();
  }
  return refuse("the open menu has no item " + *label);
}

Answer press(NSWindow& window, const json& request) {
  auto label = text_member(request, "label");
  if (!label)
    return refuse("a press needs a button's label");
  // While a sheet is attached only its buttons can be reached.
  NSWindow& target = window.key_target();
  for (NSButton* b : views_of<NSButton>(target.content_view()))
    if (b->accessibility_label() == *label || b->title() == *label) {
      if (!b->is_enabled())
        return refuse("the button " + *label + " is disabled");
      auto keep = b->weak_from_this().lock();
      b->perform_click();
      return ok();
    }
  return refuse("there is no button " + *label);
}

Answer type(NSWindow& window, const json& request) {
  auto text = text_member(request, "text");
  if (!text)
    return refuse("typing needs a text");
  auto* editor = dynamic_cast<NSText*>(window.key_target().first_responder());
  if (!editor || !editor->field())
    return refuse("no text field has keyboard focus");
  editor->insert_text(*text);
  return ok();
}

Answer resize(NSWindow& window, const json& request) {
  auto w = request.find("width");
  auto h = request.find("height");
  if (w == request.end() || h == request.end() || !w->is_number() || !h->is_number() ||
      !std::isfinite(w->get<double>()) || !std::isfinite(h->get<double>()) ||
      w->get<double>() <= 0 || h->get<double>() <= 0 || w->get<double>() > 1e6 ||
      h->get<double>() > 1e6)
    return refuse("a size is a width and a height above 0, in points");
  window.set_content_size({w->get<double>(), h->get<double>()});
  return ok();
}

Answer carry_out(NSApplication& app, const json& request) {
  if (!request.is_object())
    return refuse("a request is a JSON object");
  auto command = text_member(request, "command");
  if (!command)
    return refuse("a request needs a command");
  NSWindow* window = app.front_window();
  if (!window)
    return refuse("no window is open");
  auto keep = window->weak_from_this().lock();
  if (*command == "tree")
    return nlohmann::ordered_json{{"ok", true}, {"tree", ui_tree(*window)}};
  if (*command == "key")
    return key(app, request);
  if (*command == "click")
    return click(app, *window, request);
  if (*command == "menu")
    return menu(app, request);
  if (*command == "press")
    return press(*window, request);
  if (*command == "type")
    return type(*window, request);
  if (*command == "resize")
    return resize(*window, request);
  if (*command == "close-button") {
    window->perform_close();
    return ok();
  }
  if (*command == "minimize") {
    window->miniaturize();
    return ok();
  }
  return refuse("there is no command " + *command);
}

} // namespace

nlohmann::ordered_json handle_ui_request(NSApplication& app, const json& request) {
  auto answer = carry_out(app, request);
  if (!answer)
    return {{"ok", false}, {"error", answer.error()}};
  return *answer;
}

} // namespace platform::appkit
