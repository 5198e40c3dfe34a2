// Push buttons: a click or a matching key equivalent sends the action.
#include "platform/appkit/button.h"

#include "platform/appkit/text_metrics.h"

#include <cctype>

namespace platform::appkit {

std::shared_ptr<NSButton>
NSButton::button_with_title(std::string title, std::weak_ptr<NSObject> target, Selector action) {
  auto button = std::make_shared<NSButton>();
  button->title_ = std::move(title);
  button->set_target(std::move(target));
  button->set_action(action);
  button->set_frame(NSRect{{}, button->fitting_size()});
  return button;
}

void NSButton::perform_click() {
  if (is_enabled())
    send_action();
}

bool NSButton::perform_key_equivalent(NSEvent& event) {
  if (!is_enabled() || !matches_key_equivalent(event, key_equivalent_, mask_))
    return false;
  perform_click();
  return true;
}

void NSButton::mouse_down(NSEvent&) { perform_click(); }

NSSize NSButton::fitting_size() const {
  return {metrics::button_fitting_width(title_), metrics::kButtonHeight};
}

std::string NSButton::accessibility_label() const {
  return has_accessibility_label() ? NSView::accessibility_label() : title_;
}

namespace {
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
} // namespace

bool matches_key_equivalent(const NSEvent& event, std::string_view key, NSEventModifierFlags mask) {
  if (key.empty())
    return false;
  constexpr NSEventModifierFlags kModifiers =
      NSEventModifierFlagShift | NSEventModifierFlagControl | NSEventModifierFlagOption |
      NSEventModifierFlagCommand;
  if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0])))
    mask |= NSEventModifierFlagShift;
  return lower_ascii(event.characters_ignoring_modifiers()) == lower_ascii(key) &&
         (event.modifier_flags() & kModifiers) == (mask & kModifiers);
}

} // namespace platform::appkit
