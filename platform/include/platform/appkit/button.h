// NSButton: a push button with a title, a key equivalent and its modifier mask.
#pragma once

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"

#include <memory>
#include <string>

namespace platform::appkit {

/// The key equivalents of the window's default and cancel buttons.
inline constexpr std::string_view kReturnKeyEquivalent = "\r";
inline constexpr std::string_view kEscapeKeyEquivalent = "\x1b";

class NSButton : public NSControl {
public:
  explicit NSButton(NSRect frame = NSZeroRect) : NSControl(frame) {}

  /// buttonWithTitle:target:action:: a push button.
  static std::shared_ptr<NSButton>
  button_with_title(std::string title, std::weak_ptr<NSObject> target, Selector action);

  const std::string& title() const { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }
  /// The key equivalent: one character (UTF-8) or empty for none.
  const std::string& key_equivalent() const { return key_equivalent_; }
  void set_key_equivalent(std::string key) { key_equivalent_ = std::move(key); }
  /// The modifiers the key equivalent needs, exactly; none by default.
  NSEventModifierFlags key_equivalent_modifier_mask() const { return mask_; }
  void set_key_equivalent_modifier_mask(NSEventModifierFlags mask) { mask_ = mask; }

  /// performClick:: sends the action, as a click would; nothing when disabled.
  void perform_click();
  /// Presses the button when the event matches its key equivalent and modifier mask.
  bool perform_key_equivalent(NSEvent& event) override;
  void mouse_down(NSEvent& event) override;
  /// 7 points a character of the title plus 28, by 32.
  NSSize fitting_size() const override;
  std::string accessibility_role() const override { return "AXButton"; }
  /// The explicit label, or the title.
  std::string accessibility_label() const override;

private:
  std::string title_;
  std::string key_equivalent_;
  NSEventModifierFlags mask_ = 0;
};

/// Whether `event` matches the key equivalent `key` with `mask`: the same character ignoring
/// modifiers (letters in either case, an upper-case key equivalent implying Shift) and exactly
/// the mask's modifiers among Shift, Control, Option and Command.
bool matches_key_equivalent(const NSEvent& event, std::string_view key, NSEventModifierFlags mask);

} // namespace platform::appkit
