// The rename row: shown by `beginRename` with the part of the name before its extension
// selected, confirmed with Return or its button, cancelled with its Cancel button or Escape, and
// hidden again by `endRename`. Escape belongs to the rename Cancel button while the row is shown
// and to the Close button otherwise.
#include "pane_state.h"
#include "platform/appkit/text_metrics.h"
#include "views.h"

#include <algorithm>

namespace folderpane::macos {

namespace {

void show_rename_row(Window::Views& v, bool shown) {
  for (ak::NSView* view : {static_cast<ak::NSView*>(v.rename_prompt.get()),
                           static_cast<ak::NSView*>(v.rename_field.get()),
                           static_cast<ak::NSView*>(v.rename_confirm.get()),
                           static_cast<ak::NSView*>(v.rename_cancel.get())})
    view->set_hidden(!shown);
  const std::string escape(ak::kEscapeKeyEquivalent);
  v.rename_cancel->set_key_equivalent(shown ? escape : "");
  v.close_button->set_key_equivalent(shown ? "" : escape);
}

} // namespace

void begin_rename(Window& window, const std::string& label, const std::string& name,
                  std::uint64_t stem_length) {
  Window::Views& v = window.views();
  v.rename_prompt->set_string_value(label);
  v.rename_field->set_accessibility_label(label);
  v.rename_field->set_string_value(name);
  show_rename_row(v, true);
  layout(v);
  v.window->make_first_responder(v.rename_field.get());
  if (ak::NSText* editor = v.rename_field->current_editor())
    editor->set_selected_range(
        {0, std::min<std::uint64_t>(ak::metrics::utf16_length(name), stem_length)});
}

void focus_rename(Window& window) {
  Window::Views& v = window.views();
  v.window->make_first_responder(v.rename_field.get());
}

void end_rename(Window& window) {
  Window::Views& v = window.views();
  move_focus_off(v, {v.rename_field.get(), v.rename_confirm.get(), v.rename_cancel.get()});
  show_rename_row(v, false);
  layout(v);
}

void ZolFileBrowserController::rename_pressed(ak::NSObject&) {
  std::optional<std::string> name;
  with_views([&](Window::Views& v) { name = v.rename_field->string_value(); });
  if (name)
    emit(RenameEvent{std::move(*name)});
}

void ZolFileBrowserController::rename_cancel_pressed(ak::NSObject&) { emit(RenameCancelEvent{}); }

} // namespace folderpane::macos
