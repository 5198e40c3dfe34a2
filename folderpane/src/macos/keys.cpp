// Key presses in the lists and on the window: named keys become "key" events, Cmd+W asks to
// close, and everything else takes AppKit's own way.
#include "pane_state.h"
#include "shortcut.h"
#include "views.h"

#include <array>
#include <string_view>

namespace folderpane::macos {

namespace {

// The application's own shortcuts (Quit, Hide, Hide Others, Minimize, Minimize All), which a
// focused list passes on to the main menu.
constexpr std::array<std::string_view, 5> kPassThrough = {"Cmd+Q", "Cmd+H", "Option+Cmd+H", "Cmd+M",
                                                          "Option+Cmd+M"};

std::optional<std::string> command_key(const ak::NSEvent& event) {
  return folderpane::command_key(
      {event.key_code(), event.modifier_flags(), event.characters_ignoring_modifiers()});
}

} // namespace

void ZolFileBrowserTable::key_down(ak::NSEvent& event) {
  std::optional<std::string> name = command_key(event);
  if (!name) {
    ak::NSTableView::key_down(event);
    return;
  }
  emit(KeyEvent{pane_, std::move(*name), rows_of(*this)});
}

bool ZolFileBrowserTable::perform_key_equivalent(ak::NSEvent& event) {
  ak::NSWindow* w = window();
  std::optional<std::string> name;
  if (w != nullptr && w->first_responder() == this && (event.modifier_flags() & kCommandFlag) != 0)
    name = command_key(event);
  if (!name)
    return ak::NSTableView::perform_key_equivalent(event);
  for (std::string_view own : kPassThrough)
    if (*name == own)
      return ak::NSTableView::perform_key_equivalent(event);
  if (*name == "Cmd+A")
    select_all(nullptr);
  emit(KeyEvent{pane_, std::move(*name), rows_of(*this)});
  return true;
}

bool ZolFileBrowserTable::become_first_responder() {
  bool became = ak::NSTableView::become_first_responder();
  if (became)
    with_views([this](Window::Views& v) { v.last_pane = pane_; });
  return became;
}

bool ZolFolderpane::perform_key_equivalent(ak::NSEvent& event) {
  if (command_key(event) == "Cmd+W") {
    emit(CloseEvent{});
    return true;
  }
  return ak::NSWindow::perform_key_equivalent(event);
}

} // namespace folderpane::macos
