// The accessibility tree of a window as the control surface shows it: roles, labels, values,
// frames, focus and the state of tables, fields, sheets, key equivalents and the open menu.
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/control_surface.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/progress_indicator.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace platform::appkit {
namespace {

using json = nlohmann::ordered_json;

json rect_json(NSRect r) {
  return json::array({r.origin.x, r.origin.y, r.size.width, r.size.height});
}

/// A key equivalent as a person reads it: "Return", "Escape", "Up", ..., or the character.
std::string key_name(std::string_view key) {
  struct Named {
    std::string_view key;
    std::string_view name;
  };
  static const Named kNames[] = {
      {kReturnKeyEquivalent, "Return"},
      {kEscapeKeyEquivalent, "Escape"},
      {"\x7f", "Backspace"},
      {"\b", "Backspace"},
      {"\t", "Tab"},
  };
  for (const auto& n : kNames)
    if (n.key == key)
      return std::string(n.name);
  struct NamedFunction {
    char32_t key;
    std::string_view name;
  };
  static const NamedFunction kFunctions[] = {
      {NSUpArrowFunctionKey, "Up"},     {NSDownArrowFunctionKey, "Down"},
      {NSLeftArrowFunctionKey, "Left"}, {NSRightArrowFunctionKey, "Right"},
      {NSF2FunctionKey, "F2"},          {NSDeleteFunctionKey, "Delete"},
  };
  for (const auto& n : kFunctions)
    if (utf8_of(n.key) == key)
      return std::string(n.name);
  return std::string(key);
}

/// The view that holds the keyboard focus of `window`: a view, or the field the editor edits.
const NSView* focused_view(NSWindow& window) {
  NSResponder* responder = window.first_responder();
  if (auto* editor = dynamic_cast<NSText*>(responder))
    return editor->field();
  return dynamic_cast<const NSView*>(responder);
}

json view_json(NSView& view, const NSView* focus) {
  json node = {{"role", view.accessibility_role()},
               {"label", view.accessibility_label()},
               {"value", nullptr},
               {"frame", rect_json(view.frame())},
               {"hidden", view.is_hidden()},
               {"focused", &view == focus}};
  if (auto* field = dynamic_cast<NSTextField*>(&view)) {
    node["value"] = field->string_value();
    if (field->is_editable()) {
      NSText* editor = field->current_editor();
      node["selection"] =
          editor ? json::array({editor->selected_range().location, editor->selected_range().length})
                 : json(nullptr);
    }
  } else if (auto* button = dynamic_cast<NSButton*>(&view)) {
    node["title"] = button->title();
    node["keyEquivalent"] = key_name(button->key_equivalent());
    node["enabled"] = button->is_enabled();
  } else if (auto* bar = dynamic_cast<NSProgressIndicator*>(&view)) {
    double v = bar->double_value();
    node["value"] = std::isfinite(v) ? json(v) : json(nullptr);
    node["indeterminate"] = bar->is_indeterminate();
    node["minValue"] = bar->min_value();
    node["maxValue"] = bar->max_value();
  } else if (auto* table = dynamic_cast<NSTableView*>(&view)) {
    json rows = json::array();
    for (NSInteger row = 0; row < table->number_of_rows(); ++row) {
      auto text = table->row_text(row);
      rows.push_back(text ? json(*text) : json(nullptr));
    }
    node["rows"] = std::move(rows);
    json selected = json::array();
    for (NSUInteger i : table->selected_row_indexes().indexes())
      selected.push_back(i);
    node["selected"] = std::move(selected);
    node["selectedRow"] = table->selected_row();
    node["tag"] = table->tag();
  } else if (auto* scroll = dynamic_cast<NSScrollView*>(&view)) {
    node["visible"] = rect_json(scroll->document_visible_rect());
  }
  json children = json::array();
  for (const auto& sub : view.subviews())
    children.push_back(view_json(*sub, focus));
  node["children"] = std::move(children);
  return node;
}

/// Which shown button of the window holds Escape and which Return (their labels, or null).
json key_equivalents_json(NSWindow& window) {
  json out = {{"Escape", nullptr}, {"Return", nullptr}};
  for (NSView* v : shown_views(window.content_view()))
    if (auto* b = dynamic_cast<NSButton*>(v); b && b->key_equivalent_modifier_mask() == 0) {
      std::string name = key_name(b->key_equivalent());
      if ((name == "Escape" || name == "Return") && out[name].is_null())
        out[name] = b->accessibility_label();
    }
  return out;
}

json sheet_json(NSWindow& sheet) {
  json node = {{"role", "AXSheet"},
               {"frame", rect_json(sheet.content_rect())},
               {"message", nullptr},
               {"detail", nullptr},
               {"style", nullptr},
               {"buttons", json::array()},
               {"keyEquivalents", key_equivalents_json(sheet)}};
  if (auto* alert = dynamic_cast<NSAlert*>(sheet.sheet_owner().get())) {
    node["message"] = alert->message_text();
    node["detail"] = alert->informative_text();
    node["style"] = alert->alert_style() == NSAlertStyle::Informational ? "informational"
                    : alert->alert_style() == NSAlertStyle::Critical    ? "critical"
                                                                        : "warning";
    for (const auto& b : alert->buttons())
      node["buttons"].push_back(
          {{"title", b->title()}, {"keyEquivalent", key_name(b->key_equivalent())}});
  }
  json children = json::array();
  if (sheet.content_view())
    for (const auto& sub : sheet.content_view()->subviews())
      children.push_back(view_json(*sub, focused_view(sheet)));
  node["children"] = std::move(children);
  return node;
}

json menu_json(NSMenu& menu) {
  json items = json::array();
  for (const auto& item : menu.item_array()) {
    if (item->is_separator_item()) {
      items.push_back({{"separator", true}});
      continue;
    }
    items.push_back({{"title", item->title()},
                     {"keyEquivalent", key_name(item->key_equivalent())},
                     {"modifierMask", item->key_equivalent_modifier_mask()},
                     {"tag", item->tag()},
                     {"enabled", item->is_enabled()}});
  }
  return {{"role", "AXMenu"}, {"items", std::move(items)}};
}

} // namespace

json ui_tree(NSWindow& window) {
  NSApplication& app = window.application();
  json node = {
      {"role", "AXWindow"},
      {"label", window.title()},
      {"title", window.title()},
      {"value", nullptr},
      {"frame", rect_json(window.content_rect())},
      {"hidden", !window.is_visible()},
      {"focused", window.is_key_window()},
      {"key", window.is_key_window()},
      {"active", app.is_active()},
      {"miniaturized", window.is_miniaturized()},
      {"sheet", window.attached_sheet() ? sheet_json(*window.attached_sheet()) : json(nullptr)},
      {"keyEquivalents", key_equivalents_json(window)},
      {"menu", nullptr}};
  NSView* menu_view = app.open_menu_view();
  if (app.open_menu() && menu_view && menu_view->window() == &window) {
    node["menu"] = menu_json(*app.open_menu());
    node["menu"]["for"] = menu_view->accessibility_label();
  }
  json children = json::array();
  if (NSView* content = window.content_view())
    for (const auto& sub : content->subviews())
      children.push_back(view_json(*sub, focused_view(window)));
  node["children"] = std::move(children);
  return node;
}

} // namespace platform::appkit
