// NSAlert: a question with buttons, shown as a sheet on a window. The first button added gets
// Return as its key equivalent and a button titled "Cancel" gets Escape, as in AppKit; callers
// may set others.
#pragma once

#include "platform/appkit/button.h"
#include "platform/appkit/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::appkit {

enum class NSAlertStyle { Warning = 0, Informational = 1, Critical = 2 };

class NSAlert : public NSObject {
public:
  NSAlert() = default;

  NSAlertStyle alert_style() const { return style_; }
  void set_alert_style(NSAlertStyle style) { style_ = style; }
  const std::string& message_text() const { return message_; }
  void set_message_text(std::string text) { message_ = std::move(text); }
  const std::string& informative_text() const { return informative_; }
  void set_informative_text(std::string text) { informative_ = std::move(text); }

  /// addButtonWithTitle:: appends a button; its response is 1000 + its index.
  std::shared_ptr<NSButton> add_button_with_title(std::string title);
  const std::vector<std::shared_ptr<NSButton>>& buttons() const { return buttons_; }

  /// beginSheetModalForWindow:completionHandler:: shows the alert as a sheet of `window` (after
  /// any sheet attached already); pressing a button ends it with that button's response, and
  /// `handler` runs with the response however the sheet ends.
  void begin_sheet_modal_for_window(NSWindow& window, std::function<void(NSModalResponse)> handler);
  /// The alert's panel while it is shown, or null.
  NSWindow* window() const { return panel_.get(); }

private:
  void button_pressed(NSObject& sender);
  void build_panel(NSWindow& parent);

  NSAlertStyle style_ = NSAlertStyle::Warning;
  std::string message_;
  std::string informative_;
  std::vector<std::shared_ptr<NSButton>> buttons_;
  std::shared_ptr<NSWindow> panel_;
};

} // namespace platform::appkit
