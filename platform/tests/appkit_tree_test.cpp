// The accessibility tree the control surface gives, the picture drawn from it, the windows the
// simulated system refuses a content view, and announcements in the log.
#include "appkit_fixture.h"

#include "platform/appkit/accessibility.h"

namespace {

using namespace appkit_test;
using json = nlohmann::ordered_json;

TEST_F(AppKitTest, TheTreeHoldsTheWindowAndItsViewsInSubviewOrder) {
  recorder->rows = {"a.txt", "b.txt"};
  table->reload_data();
  table->select_row_indexes(ak::NSIndexSet(1), false);
  bar->set_indeterminate(false);
  bar->set_double_value(40);
  bar->set_accessibility_label("Copying");
  window->center();
  json tree = ak::ui_tree(*window);
  json children = tree["children"];
  tree.erase("children");
  EXPECT_EQ(tree, json::parse(R"({"role":"AXWindow","label":"Test window","title":"Test window",
      "value":null,"frame":[420,250,600,400],"hidden":false,"focused":true,"key":true,
      "active":false,"miniaturized":false,"sheet":null,
      "keyEquivalents":{"Escape":"Close","Return":null},"menu":null})"));
  ASSERT_EQ(children.size(), 5u);
  EXPECT_EQ(children[0], json::parse(R"({"role":"AXStaticText","label":"Files","value":"Files",
      "frame":[12,368,300,20],"hidden":false,"focused":false,"children":[]})"));
  EXPECT_EQ(children[1], json::parse(R"({"role":"AXTextField","label":"Name","value":"notes.txt",
      "frame":[12,336,300,24],"hidden":false,"focused":false,"selection":null,"children":[]})"));
  EXPECT_EQ(children[2], json::parse(R"({"role":"AXScrollArea","label":"","value":null,
      "frame":[12,88,300,240],"hidden":false,"focused":false,"visible":[0,0,300,240],
      "children":[{"role":"AXTable","label":"Left","value":null,"frame":[0,0,300,240],
      "hidden":false,"focused":true,"rows":["a.txt","b.txt"],"selected":[1],"selectedRow":1,
      "tag":0,"children":[]}]})"));
  EXPECT_EQ(children[3], json::parse(R"({"role":"AXProgressIndicator","label":"Copying",
      "value":40.0,"frame":[12,18,200,20],"hidden":false,"focused":false,"indeterminate":false,
      "minValue":0.0,"maxValue":100.0,"children":[]})"));
  EXPECT_EQ(children[4], json::parse(R"({"role":"AXButton","label":"Close","value":null,
      "frame":[498,12,90,32],"hidden":false,"focused":false,"title":"Close",
      "keyEquivalent":"Escape","enabled":true,"children":[]})"));

  // A field being edited shows its selection and the focus; a hidden Escape button holds none.
  window->make_first_responder(field.get());
  close->set_hidden(true);
  tree = ak::ui_tree(*window);
  EXPECT_EQ(tree["children"][1]["selection"], json::parse("[0,9]"));
  EXPECT_EQ(tree["children"][1]["focused"], true);
  EXPECT_EQ(tree["children"][2]["children"][0]["focused"], false);
  EXPECT_EQ(tree["keyEquivalents"]["Escape"], nullptr);
}

TEST_F(AppKitTest, WindowsMadeWhileTheStateSaysSoHaveNoContentView) {
  root.set_state("noContentView", "true");
  EXPECT_EQ(make_window()->content_view(), nullptr);
  root.set_state("noContentView", "false");
  EXPECT_NE(make_window()->content_view(), nullptr);
  EXPECT_NE(window->content_view(), nullptr); // a window made before keeps its own
}

TEST_F(AppKitTest, AnnouncementsAreLoggedWithTheirPriority) {
  ak::NSAccessibilityPostNotificationWithUserInfo(
      *app, ak::NSAccessibilityAnnouncementRequestedNotification,
      {"Copied 3 files", ak::NSAccessibilityPriorityLevel::High});
  ak::NSAccessibilityPostNotificationWithUserInfo(*app, "AXValueChanged", {"ignored", {}});
  EXPECT_EQ(nlohmann::json::parse(root.read_file("/sim/log.jsonl")),
            nlohmann::json::parse(R"({"api":"announce","text":"Copied 3 files","priority":90})"));
}

} // namespace
