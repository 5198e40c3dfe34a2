// Text fields and the field editor: measuring with the fixed metrics, editing in UTF-16 ranges.
#include "platform/appkit/text_field.h"

#include "platform/appkit/event.h"
#include "platform/appkit/text_metrics.h"
#include "platform/appkit/window.h"

#include <algorithm>

namespace platform::appkit {

NSSize NSTextFieldCell::cell_size_for_bounds(NSRect bounds) const {
  std::string text = field_.string_value();
  if (!wraps_)
    return {metrics::text_width(text), metrics::kLineHeight};
  auto lines = metrics::wrap_lines(text, bounds.size.width);
  CGFloat width = 0;
  for (const auto& line : lines)
    width = std::max(width, metrics::text_width(line));
  return {width, metrics::kLineHeight * static_cast<CGFloat>(lines.size())};
}

void NSText::set_string(std::string text) {
  text_ = std::move(text);
  set_selected_range(selected_);
}

void NSText::set_selected_range(NSRange range) {
  NSUInteger length = metrics::utf16_length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  selected_ = range;
}

void NSText::replace(std::size_t from, std::size_t to, std::string_view text) {
  text_.replace(from, to - from, text);
  selected_ = {metrics::utf16_length(std::string_view(text_).substr(0, from + text.size())), 0};
  edited_ = true;
}

void NSText::insert_text(std::string_view text) {
  std::size_t from = metrics::utf8_offset(text_, selected_.location);
  std::size_t to = metrics::utf8_offset(text_, selected_.location + selected_.length);
  replace(from, to, text);
}

NSResponder* NSText::next_responder() const { return field_; }

namespace {

/// The byte offset where the character before `offset` starts.
std::size_t previous_character(std::string_view text, std::size_t offset) {
  if (offset == 0)
    return 0;
  --offset;
  while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  return offset;
}

/// The byte offset just past the character at `offset`.
std::size_t next_character(std::string_view text, std::size_t offset) {
  if (offset >= text.size())
    return text.size();
  ++offset;
  while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    ++offset;
  return offset;
}

bool is_printable(std::string_view chars) {
  if (chars.empty())
    return false;
  auto lead = static_cast<unsigned char>(chars[0]);
  if (lead < 0x20 || lead == 0x7F)
    return false;
  // U+F700 to U+F8FF are the function keys' characters (EF 9C 80 to EF A3 BF).
  if (lead == 0xEF && chars.size() >= 2) {
    auto second = static_cast<unsigned char>(chars[1]);
    if (second >= 0x9C && second <= 0xA3)
      return false;
  }
  return true;
}

} // namespace

void NSText::key_down(NSEvent& event) {
  NSEventModifierFlags flags = event.modifier_flags();
  bool command = flags & NSEventModifierFlagCommand;
  bool shift = flags & NSEventModifierFlagShift;
  std::size_t from = metrics::utf8_offset(text_, selected_.location);
  std::size_t to = metrics::utf8_offset(text_, selected_.location + selected_.length);
  NSWindow* window = field_ ? field_->window() : nullptr;
  switch (event.key_code()) {
  case key_code::kDelete:
    replace(from == to ? previous_character(text_, from) : from, to, "");
    return;
  case key_code::kForwardDelete:
    replace(from, from == to ? next_character(text_, to) : to, "");
    return;
  case key_code::kLeftArrow: {
    std::size_t at = from == to ? previous_character(text_, from) : from;
    selected_ = {metrics::utf16_length(std::string_view(text_).substr(0, at)), 0};
    return;
  }
  case key_code::kRightArrow: {
    std::size_t at = from == to ? next_character(text_, to) : to;
    selected_ = {metrics::utf16_length(std::string_view(text_).substr(0, at)), 0};
    return;
  }
  case key_code::kReturn:
  case key_code::kKeypadEnter:
    if (field_) {
      // The field takes the text and sends its action; editing goes on with the text selected.
      field_->text_ = text_;
      selected_ = {0, metrics::utf16_length(text_)};
      field_->send_action();
    }
    return;
  case key_code::kTab:
    if (window)
      shift ? window->select_previous_key_view() : window->select_next_key_view();
    return;
  default:
    break;
  }
  if (command && event.characters_ignoring_modifiers() == "a") {
    selected_ = {0, metrics::utf16_length(text_)};
    return;
  }
  if (!command && !(flags & NSEventModifierFlagControl) && is_printable(event.characters())) {
    insert_text(event.characters());
    return;
  }
  NSResponder::key_down(event);
}

NSTextField::NSTextField(NSRect frame) : NSControl(frame) {}

std::shared_ptr<NSTextField> NSTextField::label_with_string(std::string text) {
  auto field = std::make_shared<NSTextField>();
  field->text_ = std::move(text);
  return field;
}

std::shared_ptr<NSTextField> NSTextField::wrapping_label_with_string(std::string text) {
  auto field = label_with_string(std::move(text));
  field->cell_.set_wraps(true);
  return field;
}

std::shared_ptr<NSTextField> NSTextField::text_field_with_string(std::string text) {
  auto field = label_with_string(std::move(text));
  field->editable_ = true;
  return field;
}

std::string NSTextField::string_value() const {
  if (NSText* editor = current_editor())
    return editor->string();
  return text_;
}

void NSTextField::set_string_value(std::string text) {
  if (NSText* editor = current_editor()) {
    editor->set_string(text);
    editor->set_selected_range({0, metrics::utf16_length(text)});
  }
  text_ = std::move(text);
}

NSText* NSTextField::current_editor() const {
  NSWindow* w = window();
  if (!w)
    return nullptr;
  NSText& editor = w->field_editor();
  return editor.field() == this && w->first_responder() == &editor ? &editor : nullptr;
}

NSSize NSTextField::fitting_size() const {
  std::string text = string_value();
  if (!cell_.wraps())
    return {metrics::text_width(text), metrics::kLineHeight};
  return cell_.cell_size_for_bounds(NSMakeRect(0, 0, 1e300, 1e300));
}

void NSTextField::mouse_down(NSEvent& event) {
  if (editable_) {
    if (NSWindow* w = window())
      w->make_first_responder(this);
    return;
  }
  NSControl::mouse_down(event);
}

std::string NSTextField::accessibility_role() const {
  return editable_ ? "AXTextField" : "AXStaticText";
}

std::string NSTextField::accessibility_label() const {
  if (has_accessibility_label() || editable_)
    return NSView::accessibility_label();
  return text_;
}

} // namespace platform::appkit
