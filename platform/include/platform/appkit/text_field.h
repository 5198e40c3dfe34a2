// NSTextField (labels, wrapping labels and editable fields) and the window's field editor, the
// one text view that edits whichever field has keyboard focus.
#pragma once

#include "platform/appkit/view.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::appkit {

class NSTextField;

/// NSTextFieldCell: measures the field's text; wraps at the width when `wraps`.
class NSTextFieldCell : public NSCell {
public:
  explicit NSTextFieldCell(const NSTextField& field) : field_(field) {}
  NSSize cell_size_for_bounds(NSRect bounds) const override;
  bool wraps() const { return wraps_; }
  void set_wraps(bool wraps) { wraps_ = wraps; }
  /// Whether the field sends its action when it loses focus after an edit (YES by default); NO
  /// leaves Return and Enter as the only senders.
  bool sends_action_on_end_editing() const { return sends_on_end_; }
  void set_sends_action_on_end_editing(bool sends) { sends_on_end_ = sends; }

private:
  const NSTextField& field_;
  bool wraps_ = false;
  bool sends_on_end_ = true;
};

/// The field editor (NSTextView): while an editable field has keyboard focus, the window's first
/// responder is this editor, and typing, the caret and the selection live here. Text and ranges
/// are counted in UTF-16 code units, as NSString does.
class NSText : public NSResponder {
public:
  const std::string& string() const { return text_; }
  void set_string(std::string text);
  NSRange selected_range() const { return selected_; }
  /// setSelectedRange:, clamped to the text.
  void set_selected_range(NSRange range);
  /// insertText:: replaces the selected range with `text` and puts the caret after it.
  void insert_text(std::string_view text);
  /// The field being edited, or null.
  NSTextField* field() const { return field_; }

  bool accepts_first_responder() const override { return true; }
  NSResponder* next_responder() const override;
  /// Typing: printable characters are inserted, Backspace and Delete remove, Left and Right move
  /// the caret, Cmd+A selects all, Return and Enter send the field's action, Tab and Shift+Tab
  /// move along the key view loop; anything else goes to the field's next responder.
  void key_down(NSEvent& event) override;

private:
  friend class NSWindow;
  void replace(std::size_t from, std::size_t to, std::string_view text);

  std::string text_;
  NSRange selected_;
  NSTextField* field_ = nullptr;
  bool edited_ = false; // typed into since editing began
};

class NSTextField : public NSControl {
public:
  explicit NSTextField(NSRect frame = NSZeroRect);

  /// labelWithString:: not editable, not selectable, one line.
  static std::shared_ptr<NSTextField> label_with_string(std::string text);
  /// wrappingLabelWithString:: a label that wraps at its width.
  static std::shared_ptr<NSTextField> wrapping_label_with_string(std::string text);
  /// textFieldWithString:: an editable, selectable field.
  static std::shared_ptr<NSTextField> text_field_with_string(std::string text);

  /// The text; while the field is being edited, the editor's text.
  std::string string_value() const;
  void set_string_value(std::string text);
  bool is_editable() const { return editable_; }
  void set_editable(bool editable) { editable_ = editable; }

  /// currentEditor: the window's field editor while it edits this field, else null.
  NSText* current_editor() const;
  NSTextFieldCell* cell() override { return &cell_; }
  const NSTextFieldCell& text_cell() const { return cell_; }

  /// An editable field takes focus; becoming first responder hands it to the field editor, with
  /// the whole text selected.
  bool accepts_first_responder() const override { return editable_; }
  NSSize fitting_size() const override;
  void mouse_down(NSEvent& event) override;
  std::string accessibility_role() const override;
  /// The explicit label, or for a label its text.
  std::string accessibility_label() const override;

private:
  friend class NSWindow;
  friend class NSText;
  std::string text_;
  bool editable_ = false;
  NSTextFieldCell cell_{*this};
};

} // namespace platform::appkit
