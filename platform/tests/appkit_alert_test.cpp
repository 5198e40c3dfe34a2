// Alerts as sheets: one attached at a time (a second waits), ended by a button with its
// response, by endSheet: with NSModalResponseStop, or by closing the window.
#include "appkit_fixture.h"

namespace {

using namespace appkit_test;

std::shared_ptr<ak::NSAlert> alert_of(const char* message, std::vector<const char*> buttons) {
  auto alert = std::make_shared<ak::NSAlert>();
  alert->set_message_text(message);
  alert->set_informative_text("It cannot be undone.");
  for (const char* title : buttons)
    alert->add_button_with_title(title);
  return alert;
}

TEST_F(AppKitTest, SheetsComeOneAtATimeAndEachEndsWithItsButtonsResponse) {
  std::vector<std::string> ended;
  auto first = alert_of("Delete it?", {"Delete", "Cancel"});
  auto second = alert_of("Replace it?", {"Replace", "Keep", "Stop"});
  first->begin_sheet_modal_for_window(
      *window, [&](ak::NSModalResponse r) { ended.push_back("first " + std::to_string(r)); });
  second->begin_sheet_modal_for_window(
      *window, [&](ak::NSModalResponse r) { ended.push_back("second " + std::to_string(r)); });
  EXPECT_EQ(window->attached_sheet(), first->window());
  EXPECT_EQ(ak::ui_tree(*window)["sheet"]["message"], "Delete it?");

  act({{"command", "press"}, {"label", "Cancel"}});
  EXPECT_EQ(ended, (std::vector<std::string>{"first 1001"}));
  EXPECT_EQ(window->attached_sheet(), second->window());
  auto refused = ak::handle_ui_request(*app, {{"command", "press"}, {"label", "Close"}});
  EXPECT_EQ(refused["error"], "there is no button Close"); // behind the sheet
  act({{"command", "press"}, {"label", "Stop"}});
  EXPECT_EQ(ended, (std::vector<std::string>{"first 1001", "second 1002"}));
  EXPECT_EQ(window->attached_sheet(), nullptr);
  EXPECT_TRUE(ak::ui_tree(*window)["sheet"].is_null());
}

TEST_F(AppKitTest, AlertButtonsGetReturnAndEscapeAsInAppKitAndKeepWhatIsSetAfter) {
  auto alert = alert_of("Save?", {"Save", "Cancel", "Don't Save"});
  const auto& b = alert->buttons();
  EXPECT_EQ(b[0]->key_equivalent(), ak::kReturnKeyEquivalent);
  EXPECT_EQ(b[1]->key_equivalent(), ak::kEscapeKeyEquivalent);
  EXPECT_EQ(b[2]->key_equivalent(), "");
  b[0]->set_key_equivalent("");
  b[2]->set_key_equivalent(std::string(ak::kReturnKeyEquivalent));
  std::vector<ak::NSModalResponse> ended;
  alert->begin_sheet_modal_for_window(*window, [&](ak::NSModalResponse r) { ended.push_back(r); });
  auto sheet = ak::ui_tree(*window)["sheet"];
  EXPECT_EQ(sheet["keyEquivalents"].dump(), R"({"Escape":"Cancel","Return":"Don't Save"})");
  EXPECT_EQ(sheet["buttons"][2].dump(), R"({"title":"Don't Save","keyEquivalent":"Return"})");
  EXPECT_EQ(sheet["style"], "warning");
  key("Return");
  EXPECT_EQ(ended, (std::vector<ak::NSModalResponse>{1002}));
}

TEST_F(AppKitTest, EndSheetAndClosingTheWindowEndTheSheetWithoutAButton) {
  std::vector<ak::NSModalResponse> ended;
  auto alert = alert_of("Stop?", {"Stop"});
  alert->begin_sheet_modal_for_window(*window, [&](ak::NSModalResponse r) { ended.push_back(r); });
  window->end_sheet(*window->attached_sheet());
  auto waiting = alert_of("Again?", {"Yes"});
  auto last = alert_of("And?", {"Yes"});
  waiting->begin_sheet_modal_for_window(*window,
                                        [&](ak::NSModalResponse r) { ended.push_back(r); });
  last->begin_sheet_modal_for_window(*window, [&](ak::NSModalResponse r) { ended.push_back(r); });
  window->close();
  EXPECT_EQ(ended,
            (std::vector<ak::NSModalResponse>{ak::NSModalResponseStop, ak::NSModalResponseAbort,
                                              ak::NSModalResponseAbort}));
  EXPECT_EQ(waiting->window(), nullptr);
  // The alert and its panel held each other only while shown.
  std::weak_ptr<ak::NSAlert> gone = alert;
  alert.reset();
  EXPECT_TRUE(gone.expired());
}

TEST_F(AppKitTest, TheCloseButtonAsksTheDelegateAndMinimizeIsSeenInTheTree) {
  act({{"command", "close-button"}});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"should close"}));
  EXPECT_TRUE(window->is_visible());
  act({{"command", "minimize"}});
  auto tree = ak::ui_tree(*window);
  EXPECT_EQ(tree["miniaturized"], true);
  EXPECT_EQ(tree["key"], false);
  window->deminiaturize();
  window->make_key_and_order_front();
  app->activate_ignoring_other_apps(true);
  tree = ak::ui_tree(*window);
  EXPECT_EQ(tree["miniaturized"], false);
  EXPECT_EQ(tree["key"], true);
  EXPECT_EQ(tree["active"], true);
  recorder->may_close = true;
  act({{"command", "close-button"}});
  EXPECT_FALSE(window->is_visible());
  EXPECT_EQ(ak::handle_ui_request(*app, {{"command", "tree"}})["error"], "no window is open");
}

TEST_F(AppKitTest, ResizingKeepsTheMinimumSizeAndTellsTheDelegate) {
  act({{"command", "resize"}, {"width", 800}, {"height", 500}});
  act({{"command", "resize"}, {"width", 100}, {"height", 100}});
  act({{"command", "resize"}, {"width", 300}, {"height", 200}}); // no change: no resize
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resize 800x500", "resize 300x200"}));
  EXPECT_EQ(window->content_view()->frame(), ak::NSMakeRect(0, 0, 300, 200));
  auto refused = ak::handle_ui_request(*app, {{"command", "resize"}, {"width", -1}, {"height", 2}});
  EXPECT_FALSE(refused["ok"]);
}

} // namespace
