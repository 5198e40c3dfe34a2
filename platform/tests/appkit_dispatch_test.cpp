// Key dispatch in the window system's order: the key window's key equivalents (the window, then
// its shown views depth first, buttons by key equivalent and mask), the main menu, then keyDown:
// to the first responder; a sheet is the key window while attached.
#include "appkit_fixture.h"

namespace {

using namespace appkit_test;

/// A list that writes down what it is offered, and takes Command+K as its own.
class TracingTable : public ak::NSTableView {
public:
  explicit TracingTable(std::vector<std::string>& trace) : trace_(trace) {}
  bool perform_key_equivalent(ak::NSEvent& event) override {
    trace_.push_back("table equivalent " + event.characters_ignoring_modifiers());
    if ((event.modifier_flags() & ak::NSEventModifierFlagCommand) &&
        event.characters_ignoring_modifiers() == "k")
      return true;
    return ak::NSTableView::perform_key_equivalent(event);
  }
  void key_down(ak::NSEvent& event) override {
    trace_.push_back("table keyDown " + std::to_string(event.key_code()));
    ak::NSTableView::key_down(event);
  }

private:
  std::vector<std::string>& trace_;
};

class TracingWindow : public ak::NSWindow {
public:
  TracingWindow(ak::NSApplication& app, std::vector<std::string>& trace)
      : ak::NSWindow(app, ak::NSMakeRect(0, 0, 400, 300), 15, ak::NSBackingStoreBuffered, false),
        trace_(trace) {}
  bool perform_key_equivalent(ak::NSEvent& event) override {
    trace_.push_back("window equivalent");
    return ak::NSWindow::perform_key_equivalent(event);
  }

private:
  std::vector<std::string>& trace_;
};

class Dispatch : public AppKitTest {
protected:
  Dispatch() {
    window->close();
    traced = std::make_shared<TracingWindow>(*app, trace);
    // A group holding a list, then a button after the group: depth first means the list is
    // offered the key before the button.
    auto group = std::make_shared<ak::NSView>(ak::NSMakeRect(0, 40, 400, 260));
    list = std::make_shared<TracingTable>(trace);
    recorder->rows = {"a", "b", "c"};
    list->set_data_source(recorder);
    list->set_frame(ak::NSMakeRect(0, 0, 400, 260));
    group->add_subview(list);
    traced->content_view()->add_subview(group);
    escape = ak::NSButton::button_with_title("Cancel", recorder, ak::selector<&Recorder::pressed>);
    escape->set_key_equivalent(std::string(ak::kEscapeKeyEquivalent));
    traced->content_view()->add_subview(escape);
    list->reload_data();
    traced->make_key_and_order_front();
    traced->make_first_responder(list.get());
  }
  ~Dispatch() override { traced->close(); }

  std::vector<std::string> trace;
  std::shared_ptr<TracingWindow> traced;
  std::shared_ptr<TracingTable> list;
  std::shared_ptr<ak::NSButton> escape;
};

TEST_F(Dispatch, KeyEquivalentsGoWindowFirstThenViewsDepthFirstThenKeyDown) {
  key("Down");
  EXPECT_EQ(trace, (std::vector<std::string>{"window equivalent", "table equivalent \xEF\x9C\x81",
                                             "table keyDown 125"}));
  EXPECT_EQ(list->selected_row(), 0); // NSTableView's own arrow-key selection
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(Dispatch, ButtonsTakeTheirKeyEquivalentOnlyWithTheExactMaskAndWhenShown) {
  struct Case {
    const char* name;
    ak::NSEventModifierFlags flags;
    bool hidden;
    bool pressed;
  };
  const Case cases[] = {
      {"Escape", 0, false, true},
      {"Escape", ak::NSEventModifierFlagShift, false, false},
      {"Escape", ak::NSEventModifierFlagCommand, false, false},
      {"Escape", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " hidden " << c.hidden);
    recorder->calls.clear();
    trace.clear();
    escape->set_hidden(c.hidden);
    key(c.name, c.flags);
    EXPECT_EQ(recorder->calls,
              c.pressed ? std::vector<std::string>{"pressed Cancel"} : std::vector<std::string>{});
    // A key no button took reaches the first responder.
    EXPECT_EQ(trace.back() == "table keyDown 53", !c.pressed);
  }
}

TEST_F(Dispatch, AViewTakingTheKeyEquivalentStopsTheWalk) {
  key("K", ak::NSEventModifierFlagCommand);
  EXPECT_EQ(trace, (std::vector<std::string>{"window equivalent", "table equivalent k"}));
}

TEST_F(Dispatch, TheMainMenuComesAfterTheWindowAndBeforeKeyDownAndNeverQuits) {
  struct Case {
    const char* key;
    ak::NSEventModifierFlags flags;
    const char* item;
    bool miniaturized;
  };
  const auto cmd = ak::NSEventModifierFlagCommand, option = ak::NSEventModifierFlagOption;
  const Case cases[] = {
      {"Q", cmd, "Quit", false},
      {"H", cmd | option, "Hide Others", false},
      {"M", cmd, "Minimize", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    trace.clear();
    key(c.key, c.flags);
    EXPECT_EQ(trace.size(), 2u); // the window and the list were offered it; no keyDown
    EXPECT_EQ(traced->is_miniaturized(), c.miniaturized);
    traced->deminiaturize();
  }
  EXPECT_EQ(root.read_file("/sim/log.jsonl"), "{\"api\":\"mainMenu\",\"item\":\"Quit\"}\n"
                                              "{\"api\":\"mainMenu\",\"item\":\"Hide Others\"}\n"
                                              "{\"api\":\"mainMenu\",\"item\":\"Minimize\"}\n");
  EXPECT_TRUE(traced->is_visible());
}

TEST_F(Dispatch, AnAttachedSheetIsTheKeyWindowAndTakesTheKeys) {
  auto alert = std::make_shared<ak::NSAlert>();
  alert->set_message_text("Replace it?");
  alert->add_button_with_title("Replace");
  alert->add_button_with_title("Keep");
  std::vector<ak::NSModalResponse> responses;
  alert->begin_sheet_modal_for_window(*traced,
                                      [&](ak::NSModalResponse r) { responses.push_back(r); });
  EXPECT_EQ(app->key_window(), alert->window());
  EXPECT_FALSE(traced->is_key_window());
  key("Escape"); // the window's Cancel button is not reachable behind the sheet
  key("Return");
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(responses, (std::vector<ak::NSModalResponse>{ak::NSAlertFirstButtonReturn}));
  EXPECT_EQ(traced->attached_sheet(), nullptr);
  EXPECT_TRUE(traced->is_key_window());
}

TEST_F(Dispatch, AnOpenContextMenuTakesTheKeysAndEscapeDismissesIt) {
  auto menu = std::make_shared<ak::NSMenu>();
  auto item = std::make_shared<ak::NSMenuItem>("Copy", ak::selector<&Recorder::chosen>, "c");
  item->set_target(recorder);
  menu->add_item(item);
  ak::NSMenu::pop_up_context_menu(menu, ak::NSEvent{}, *list);
  ASSERT_TRUE(menu->is_tracking());
  key("Down");
  key("Q", ak::NSEventModifierFlagCommand); // not even the main menu's
  key("Escape");
  EXPECT_FALSE(menu->is_tracking());
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(root.read_file("/sim/log.jsonl"), "");
  // Its items' key equivalents choose them while it is open, and only then.
  ak::NSMenu::pop_up_context_menu(menu, ak::NSEvent{}, *list);
  key("C", ak::NSEventModifierFlagCommand);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"menu Copy"}));
  EXPECT_FALSE(menu->is_tracking());
  key("C", ak::NSEventModifierFlagCommand);
  EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST(KeyPress, NamesGiveTheKeyCodesAndCharactersOfAUsKeyboard) {
  struct Case {
    const char* name;
    ak::NSEventModifierFlags flags;
    std::uint16_t code;
    const char* ignoring;
  };
  const Case cases[] = {
      {"A", 0, 0x00, "a"},
      {"A", ak::NSEventModifierFlagShift, 0x00, "A"},
      {"C", ak::NSEventModifierFlagCommand, 0x08, "c"},
      {"1", ak::NSEventModifierFlagShift, 0x12, "!"},
      {"Return", 0, 0x24, "\r"},
      {"Enter", 0, 0x4C, "\x03"},
      {"Backspace", 0, 0x33, "\x7f"},
      {"Delete", 0, 0x75, "\xEF\x9C\xA8"},
      {"F2", 0, 0x78, "\xEF\x9C\x85"},
      {"Tab", 0, 0x30, "\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ak::key_press(c.name, c.flags);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key_code(), c.code);
    EXPECT_EQ(e->characters_ignoring_modifiers(), c.ignoring);
    EXPECT_EQ(e->modifier_flags(), c.flags);
  }
  EXPECT_FALSE(ak::key_press("PageDown", 0));
  // Another layout: the key at C's place typing a Cyrillic letter.
  auto other = ak::key_press("C", ak::NSEventModifierFlagCommand, 0x08, "\xD1\x81");
  EXPECT_EQ(other->characters_ignoring_modifiers(), "\xD1\x81");
  EXPECT_EQ(other->key_code(), 0x08);
}

} // namespace
