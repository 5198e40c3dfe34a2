// The window's events: one user action each, handed to JavaScript as a fresh plain object whose
// first key is "type".
#pragma once

#include "addon_frame/env.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace folderpane {

/// The selection of one list at one moment.
struct Rows {
  std::vector<std::int32_t> selected; ///< ascending
  std::int32_t focused = -1;          ///< -1 for none
  std::uint32_t generation = 0;       ///< of the last setRows for that list
  bool operator==(const Rows&) const = default;
};

/// A row of a list was double-clicked; `rows.focused` is the clicked row.
struct ActivateEvent {
  std::uint32_t pane;
  Rows rows;
};
/// A named key was pressed while a list had focus.
struct KeyEvent {
  std::uint32_t pane;
  std::string key;
  Rows rows;
};
/// A context-menu item was chosen.
struct MenuEvent {
  std::uint32_t pane;
  std::string id;
  Rows rows;
};
/// The cancelTransfer or cancelChange button was pressed.
struct ButtonEvent {
  std::string button;
};
/// The rename was confirmed with the field's text.
struct RenameEvent {
  std::string name;
};
struct RenameCancelEvent {};
/// A question ended with the button at `button`.
struct AnswerEvent {
  std::uint32_t id;
  std::uint32_t button;
};
/// The window was asked to close.
struct CloseEvent {};

using Event = std::variant<ActivateEvent, KeyEvent, MenuEvent, ButtonEvent, RenameEvent,
                           RenameCancelEvent, AnswerEvent, CloseEvent>;

/// The event's JavaScript object.
addon_frame::Js<napi_value> event_object(addon_frame::Env env, const Event& event);

/// An Array of row indexes.
addon_frame::Js<napi_value> rows_array(addon_frame::Env env, const std::vector<std::int32_t>& rows);

} // namespace folderpane
