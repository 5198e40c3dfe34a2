// Tables: the selection and its selectedRow, arrow keys, select all, clicks with their
// modifiers, double clicks, context menus and scrolling, as a person reaches them through the
// control surface.
#include "appkit_fixture.h"

namespace {

using namespace appkit_test;
using Rows = std::vector<ak::NSUInteger>;

nlohmann::json click(int row, nlohmann::json extra = nlohmann::json::object()) {
  extra["command"] = "click";
  extra["pane"] = "0";
  extra["row"] = row;
  return extra;
}

TEST_F(AppKitTest, SelectedRowIsTheLastRowSelectedOrAdded) {
  recorder->rows.assign(10, "row");
  table->reload_data();
  table->select_row_indexes({5, 9, 12}, false); // 12 is past the rows
  EXPECT_EQ(selection(), (Rows{5, 9}));
  EXPECT_EQ(table->selected_row(), 9);
  table->select_row_indexes(ak::NSIndexSet(2), true);
  EXPECT_EQ(selection(), (Rows{2, 5, 9}));
  EXPECT_EQ(table->selected_row(), 2);
  table->deselect_row(2);
  EXPECT_EQ(table->selected_row(), 9);
  table->select_row_indexes({}, false);
  EXPECT_EQ(table->selected_row(), -1);
  // Fewer rows drop the selection beyond them.
  table->select_row_indexes({1, 8}, false);
  recorder->rows.resize(4);
  table->reload_data();
  EXPECT_EQ(selection(), (Rows{1}));
  EXPECT_EQ(table->selected_row(), 1);
}

TEST_F(AppKitTest, ArrowKeysMoveTheSelectionAndShiftExtendsIt) {
  struct Step {
    const char* key;
    ak::NSEventModifierFlags flags;
    Rows selected;
    ak::NSInteger row;
  };
  const Step steps[] = {
      {"Down", 0, {0}, 0}, {"Down", 0, {1}, 1}, {"Down", ak::NSEventModifierFlagShift, {1, 2}, 2},
      {"Up", 0, {1}, 1},   {"Up", 0, {0}, 0},   {"Up", 0, {0}, 0}, // stays at the top
  };
  for (const Step& s : steps) {
    key(s.key, s.flags);
    EXPECT_EQ(selection(), s.selected) << s.key;
    EXPECT_EQ(table->selected_row(), s.row) << s.key;
  }
  table->select_all(nullptr);
  EXPECT_EQ(selection(), (Rows{0, 1, 2, 3, 4}));
}

TEST_F(AppKitTest, ClicksSelectAsAPersonsClicksDo) {
  struct Step {
    nlohmann::json request;
    Rows selected;
    ak::NSInteger row;
    ak::NSInteger clicked;
  };
  const Step steps[] = {
      {click(1), {1}, 1, 1},
      {click(3, {{"shift", true}}), {1, 2, 3}, 3, 3},
      {click(2, {{"cmd", true}}), {1, 3}, 3, 2},
      {click(0, {{"cmd", true}}), {0, 1, 3}, 0, 0},
      {click(4), {4}, 4, 4},
      {click(7), {}, -1, -1}, // below the last row
  };
  window->make_first_responder(field.get());
  for (const Step& s : steps) {
    SCOPED_TRACE(s.request.dump());
    act(s.request);
    EXPECT_EQ(selection(), s.selected);
    EXPECT_EQ(table->selected_row(), s.row);
    EXPECT_EQ(table->clicked_row(), s.clicked);
    EXPECT_EQ(window->first_responder(), table.get()); // a click gives the list focus
  }
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(AppKitTest, ADoubleClickSendsTheDoubleActionWithTheClickedRow) {
  act(click(2, {{"double", true}}));
  act(click(9, {{"double", true}}));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"double 2", "double -1"}));
}

/// A list whose menuForEvent: notes the row under the click, as the window's lists do.
class MenuTable : public ak::NSTableView {
public:
  std::vector<ak::NSInteger> rows_at_click;
  std::shared_ptr<ak::NSMenu> menu_for_event(ak::NSEvent& event) override {
    rows_at_click.push_back(
        row_at_point(convert_point_from_view(event.location_in_window(), nullptr)));
    return ak::NSTableView::menu_for_event(event);
  }
};

TEST_F(AppKitTest, ARightClickOpensTheContextMenuUntilAChoiceOrADismissal) {
  auto list = std::make_shared<MenuTable>();
  list->set_data_source(recorder);
  list->set_menu(menu);
  scroll->set_document_view(list);
  list->reload_data();
  act(click(3, {{"right", true}}));
  EXPECT_EQ(list->rows_at_click, (std::vector<ak::NSInteger>{3}));
  EXPECT_EQ(list->clicked_row(), 3);
  EXPECT_TRUE(list->selected_row_indexes().indexes().empty()); // the menu's owner selects
  ASSERT_EQ(app->open_menu(), menu.get());
  auto tree = ak::ui_tree(*window);
  EXPECT_EQ(tree["menu"]["for"], "");
  EXPECT_EQ(tree["menu"]["items"][1]["title"], "Rename");
  act({{"command", "menu"}, {"label", "Rename"}});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"menu Rename"}));
  EXPECT_EQ(app->open_menu(), nullptr);
  auto refused = ak::handle_ui_request(*app, {{"command", "menu"}, {"label", "Open"}});
  EXPECT_EQ(refused["error"], "no context menu is open");

  act(click(0, {{"right", true}}));
  act({{"command", "menu"}, {"dismiss", true}});
  EXPECT_EQ(app->open_menu(), nullptr);
  act(click(0, {{"right", true}}));
  menu->cancel_tracking_without_animation();
  EXPECT_FALSE(menu->is_tracking());
  EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(AppKitTest, ClickingARowOutOfSightScrollsItIntoViewFirst) {
  recorder->rows.assign(100, "row"); // 2000 points of rows in a 240-point view
  table->reload_data();
  act(click(50));
  EXPECT_EQ(selection(), (Rows{50}));
  ak::NSRect visible = scroll->document_visible_rect();
  EXPECT_EQ(visible.origin.y, 51 * 20 - 240); // just enough to show row 50 whole, at the bottom
  table->scroll_row_to_visible(0);
  EXPECT_EQ(scroll->document_visible_rect().origin.y, 0);
  // rowAtPoint: of a point in the window goes through the scroll position.
  scroll->scroll_to(400);
  ak::NSPoint top_left_in_window = scroll->convert_point_to_view({1, 239}, nullptr);
  EXPECT_EQ(table->row_at_point(table->convert_point_from_view(top_left_in_window, nullptr)), 20);
}

TEST_F(AppKitTest, RequestsAreRefusedWhereAPersonCouldNotActOrTheyAreMalformed) {
  struct Case {
    nlohmann::json request;
    const char* error;
  };
  const Case cases[] = {
      {{{"command", "click"}, {"pane", "Right"}, {"row", 0}}, "there is no list Right"},
      {{{"command", "click"}, {"pane", "1"}, {"row", 0}}, "there is no list 1"},
      {{{"command", "click"}, {"pane", "0"}}, "a click needs a pane and a row number"},
      {{{"command", "click"}, {"pane", "0"}, {"row", -1}}, "a row number is 0 or more"},
      {{{"command", "click"}, {"pane", {{"label", ""}}}, {"row", 0}},
       "a pane is a list's place among the window's lists or its label"},
      {{{"command", "click"}, {"pane", "0"}, {"row", 1.5}},
       "a click needs a pane and a row number"},
      {{{"command", "key"}, {"name", 7}}, "a key needs a name"},
      {{{"command", "key"}, {"name", "A"}, {"code", 70000}},
       "a key code is a whole number from 0 to 65535"},
      {{{"command", "press"}, {"label", nullptr}}, "a press needs a button's label"},
      {{{"command", 3}}, "a request needs a command"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ak::handle_ui_request(*app, c.request)["error"], c.error) << c.request.dump();
  // Clicking the list by its label works like its place.
  act({{"command", "click"}, {"pane", "Left"}, {"row", 1}});
  EXPECT_EQ(selection(), (Rows{1}));
}

} // namespace
