// The objects of an open window's record, and the helpers the window's parts share.
#pragma once

#include "classes.h"
#include "macos/window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/progress_indicator.h"
#include "platform/appkit/text_field.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace folderpane::macos {

/// The selection of a list when its context menu opened.
struct MenuRows {
  std::uint32_t pane;
  Rows rows;
};

struct Window::Views {
  std::shared_ptr<ak::NSApplication> app;
  std::shared_ptr<ZolFolderpane> window;
  std::shared_ptr<ZolFileBrowserController> controller;
  std::shared_ptr<ak::NSTextField> instructions;
  std::shared_ptr<ak::NSTextField> rename_prompt;
  std::shared_ptr<ak::NSTextField> rename_field;
  std::shared_ptr<ak::NSButton> rename_confirm;
  std::shared_ptr<ak::NSButton> rename_cancel;
  std::array<std::shared_ptr<ak::NSTextField>, 2> pane_labels;
  std::array<std::shared_ptr<ak::NSScrollView>, 2> scroll_views;
  std::array<std::shared_ptr<ZolFileBrowserTable>, 2> lists;
  std::shared_ptr<ak::NSTextField> status;
  std::shared_ptr<ak::NSProgressIndicator> progress;
  std::shared_ptr<ak::NSButton> cancel_transfer;
  std::shared_ptr<ak::NSButton> cancel_change;
  std::shared_ptr<ak::NSButton> close_button;

  std::optional<MenuRows> menu_rows; ///< filled by an opened context menu, taken by a choice
  std::uint32_t last_pane = 0;       ///< the pane whose list last took keyboard focus
};

/// Runs `body(views)` on the open window's record; false without a window.
bool with_views(const std::function<void(Window::Views&)>& body);

/// Places every view (the content view's bounds decide).
void layout(Window::Views& views);

/// Gives the list of the last focused pane keyboard focus when focus is on one of `off` (or in
/// the rename field, when it is among them).
void move_focus_off(Window::Views& views, std::initializer_list<const ak::NSView*> off);

} // namespace folderpane::macos
