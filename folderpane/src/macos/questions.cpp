// Questions: an alert sheet on the window, one at a time, whose answer comes back as an event.
#include "pane_state.h"
#include "platform/appkit/alert.h"
#include "views.h"

namespace folderpane::macos {

tl::expected<void, std::string> ask(Window& window, const Question& question) {
  Window::Views& v = window.views();
  if (v.window->attached_sheet() != nullptr)
    return tl::unexpected(std::string("the file browser window is already asking a question"));
  auto alert = std::make_shared<ak::NSAlert>();
  alert->set_alert_style(question.warning ? ak::NSAlertStyle::Warning
                                          : ak::NSAlertStyle::Informational);
  alert->set_message_text(question.message);
  alert->set_informative_text(question.detail);
  for (std::size_t i = 0; i < question.buttons.size(); ++i) {
    std::string key;
    if (i == question.cancel_button)
      key = ak::kEscapeKeyEquivalent;
    else if (i == question.default_button)
      key = ak::kReturnKeyEquivalent;
    alert->add_button_with_title(question.buttons[i])->set_key_equivalent(std::move(key));
  }
  const auto count = static_cast<ak::NSInteger>(question.buttons.size());
  const auto cancel = static_cast<std::uint32_t>(question.cancel_button);
  alert->begin_sheet_modal_for_window(*v.window, [count, cancel,
                                                  id = question.id](ak::NSModalResponse response) {
    ak::NSModalResponse index = response - ak::NSAlertFirstButtonReturn;
    std::uint32_t button = index >= 0 && index < count ? static_cast<std::uint32_t>(index) : cancel;
    emit(AnswerEvent{id, button});
  });
  return {};
}

} // namespace folderpane::macos
