// Alerts as sheets: a panel with the message, the informative text and the buttons laid out from
// the right, ended by a button with that button's response.
#include "platform/appkit/alert.h"

#include "platform/appkit/text_field.h"
#include "platform/appkit/text_metrics.h"

#include <algorithm>

namespace platform::appkit {
namespace {
constexpr CGFloat kPanelWidth = 420;
constexpr CGFloat kMargin = 20;
constexpr CGFloat kGap = 8;
constexpr CGFloat kMinimumButtonWidth = 82;
} // namespace

std::shared_ptr<NSButton> NSAlert::add_button_with_title(std::string title) {
  bool cancel = title == "Cancel";
  auto button = NSButton::button_with_title(std::move(title), weak_from_this(),
                                            selector<&NSAlert::button_pressed>);
  button->set_tag(NSAlertFirstButtonReturn + static_cast<NSInteger>(buttons_.size()));
  if (buttons_.empty())
    button->set_key_equivalent(std::string(kReturnKeyEquivalent));
  else if (cancel)
    button->set_key_equivalent(std::string(kEscapeKeyEquivalent));
  buttons_.push_back(button);
  return button;
}

void NSAlert::build_panel(NSWindow& parent) {
  CGFloat inner = kPanelWidth - 2 * kMargin;
  auto message = NSTextField::wrapping_label_with_string(message_);
  auto detail = NSTextField::wrapping_label_with_string(informative_);
  CGFloat message_h = message->text_cell().cell_size_for_bounds(NSMakeRect(0, 0, inner, 0)).height;
  CGFloat detail_h = detail->text_cell().cell_size_for_bounds(NSMakeRect(0, 0, inner, 0)).height;
  CGFloat height =
      kMargin + message_h + kGap + detail_h + kMargin + metrics::kButtonHeight + kMargin;

  panel_ = std::make_shared<NSWindow>(parent.application(), NSMakeRect(0, 0, kPanelWidth, height),
                                      NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
  if (!panel_->content_view())
    panel_->set_content_view(std::make_shared<NSView>());
  panel_->set_sheet_owner(shared_from_this());
  NSView& content = *panel_->content_view();
  message->set_frame(NSMakeRect(kMargin, height - kMargin - message_h, inner, message_h));
  detail->set_frame(
      NSMakeRect(kMargin, height - kMargin - message_h - kGap - detail_h, inner, detail_h));
  content.add_subview(message);
  content.add_subview(detail);
  // The first button on the right, the others to its left.
  CGFloat x = kPanelWidth - kMargin;
  for (auto& button : buttons_) {
    CGFloat w = std::max(button->fitting_size().width, kMinimumButtonWidth);
    x -= w;
    button->set_frame(NSMakeRect(x, kMargin, w, metrics::kButtonHeight));
    x -= kGap;
    content.add_subview(button);
  }
}

void NSAlert::begin_sheet_modal_for_window(NSWindow& window,
                                           std::function<void(NSModalResponse)> handler) {
  if (panel_)
    return; // already shown
  build_panel(window);
  std::weak_ptr<NSObject> self = weak_from_this();
  window.begin_sheet(panel_, [self, handler = std::move(handler)](NSModalResponse response) {
    if (auto alert = std::dynamic_pointer_cast<NSAlert>(self.lock())) {
      alert->panel_->set_sheet_owner(nullptr);
      alert->panel_.reset();
    }
    if (handler)
      handler(response);
  });
}

void NSAlert::button_pressed(NSObject& sender) {
  auto* button = dynamic_cast<NSButton*>(&sender);
  if (!button || !panel_)
    return;
  if (NSWindow* parent = panel_->sheet_parent())
    parent->end_sheet(*panel_, button->tag());
}

} // namespace platform::appkit
