// Keyboard focus: the first responder, the key view loop and Tab, the field editor with its
// selected range in UTF-16 units, and typing through the control surface.
#include "appkit_fixture.h"

namespace {

using namespace appkit_test;

TEST_F(AppKitTest, TheKeyViewLoopRunsTopToBottomThenLeftToRightAndSkipsHiddenViews) {
  // A second list beside the first, at the same height: after it in the loop.
  auto right = std::make_shared<ak::NSTableView>();
  auto right_scroll = std::make_shared<ak::NSScrollView>(ak::NSMakeRect(324, 88, 264, 240));
  right_scroll->set_document_view(right);
  // Added before the left list's scroll view, so that subview order alone would be wrong.
  window->content_view()->add_subview(right_scroll);
  EXPECT_EQ(window->key_view_loop(),
            (std::vector<ak::NSView*>{field.get(), table.get(), right.get()}));

  struct Step {
    const char* key;
    ak::NSEventModifierFlags flags;
    ak::NSView* focus;
  };
  const Step steps[] = {
      {"Tab", 0, right.get()},
      {"Tab", 0, field.get()},
      {"Tab", 0, table.get()},
      {"Tab", ak::NSEventModifierFlagShift, field.get()},
      {"Tab", ak::NSEventModifierFlagShift, right.get()},
  };
  for (const Step& s : steps) {
    key(s.key, s.flags);
    auto* editor = dynamic_cast<ak::NSText*>(window->first_responder());
    ak::NSResponder* focus = editor ? editor->field() : window->first_responder();
    EXPECT_EQ(focus, s.focus);
  }
  right_scroll->set_hidden(true); // focus inside it goes to the window
  EXPECT_EQ(window->first_responder(), window.get());
  EXPECT_EQ(window->key_view_loop(), (std::vector<ak::NSView*>{field.get(), table.get()}));
}

TEST_F(AppKitTest, AFocusedFieldIsEditedByTheFieldEditorWithItsTextSelected) {
  ASSERT_TRUE(window->make_first_responder(field.get()));
  ak::NSText* editor = field->current_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(window->first_responder(), editor);
  EXPECT_EQ(editor->selected_range(), (ak::NSRange{0, 9}));
  editor->set_selected_range({0, 5});
  act({{"command", "type"}, {"text", "draft"}});
  EXPECT_EQ(field->string_value(), "draft.txt");
  EXPECT_EQ(editor->selected_range(), (ak::NSRange{5, 0}));
  key("Backspace");
  key("Right");
  key("Delete");
  EXPECT_EQ(field->string_value(), "draf.xt");
  // Return sends the action and editing goes on; leaving the field does not send it again,
  // with sendsActionOnEndEditing off.
  field->cell()->set_sends_action_on_end_editing(false);
  key("Return");
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"field draf.xt"}));
  EXPECT_EQ(field->current_editor(), editor);
  window->make_first_responder(table.get());
  EXPECT_EQ(field->current_editor(), nullptr);
  EXPECT_EQ(field->string_value(), "draf.xt");
  EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(AppKitTest, LeavingAnEditedFieldSendsItsActionOnlyWhenItSendsOnEndEditing) {
  for (bool sends : {true, false}) {
    SCOPED_TRACE(sends);
    recorder->calls.clear();
    field->cell()->set_sends_action_on_end_editing(sends);
    window->make_first_responder(field.get());
    act({{"command", "type"}, {"text", "x"}});
    window->make_first_responder(table.get());
    EXPECT_EQ(recorder->calls.size(), sends ? 1u : 0u);
  }
}

TEST_F(AppKitTest, SelectedRangesCountUtf16Units) {
  // U+1F600 is two UTF-16 units; the range (0, 3) covers it and the "a" after it.
  field->set_string_value("\xF0\x9F\x98\x80"
                          "ab");
  window->make_first_responder(field.get());
  ak::NSText* editor = field->current_editor();
  EXPECT_EQ(editor->selected_range(), (ak::NSRange{0, 4}));
  editor->set_selected_range({0, 3});
  editor->insert_text("Z");
  EXPECT_EQ(field->string_value(), "Zb");
  editor->set_selected_range({7, 9}); // clamped to the text
  EXPECT_EQ(editor->selected_range(), (ak::NSRange{2, 0}));
}

TEST_F(AppKitTest, TypingWithoutAFocusedFieldIsRefused) {
  auto answer = ak::handle_ui_request(*app, {{"command", "type"}, {"text", "x"}});
  EXPECT_EQ(answer.dump(), R"({"ok":false,"error":"no text field has keyboard focus"})");
}

TEST_F(AppKitTest, MakeFirstResponderRefusesViewsThatCannotTakeFocus) {
  EXPECT_FALSE(window->make_first_responder(label.get())); // a label takes no focus
  field->set_hidden(true);
  EXPECT_FALSE(window->make_first_responder(field.get()));
  auto elsewhere = ak::NSTextField::text_field_with_string("");
  EXPECT_FALSE(window->make_first_responder(elsewhere.get()));
  EXPECT_EQ(window->first_responder(), table.get());
  EXPECT_TRUE(window->make_first_responder(nullptr));
  EXPECT_EQ(window->first_responder(), window.get());
}

} // namespace
