// A headless window for the AppKit stand-in's tests: a fresh simulated Mac, a pumped main run
// loop, its application, and a window with a controller that records what reaches it.
#pragma once

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/control_surface.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/progress_indicator.h"
#include "platform/appkit/table_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/corefoundation/main_run_loop.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace appkit_test {

namespace ak = platform::appkit;
namespace cf = platform::cf;

/// Target, window delegate and data source at once; every call is written to `calls`.
class Recorder : public ak::NSObject,
                 public ak::NSWindowDelegate,
                 public ak::NSTableViewDataSource {
public:
  std::vector<std::string> calls;
  std::vector<std::string> rows;
  bool may_close = false;

  void pressed(ak::NSObject& sender) {
    auto* b = dynamic_cast<ak::NSButton*>(&sender);
    calls.push_back("pressed " + (b ? b->title() : std::string("?")));
  }
  void field_action(ak::NSObject& sender) {
    auto* f = dynamic_cast<ak::NSTextField*>(&sender);
    calls.push_back("field " + (f ? f->string_value() : std::string("?")));
  }
  void double_clicked(ak::NSObject& sender) {
    auto* t = dynamic_cast<ak::NSTableView*>(&sender);
    calls.push_back("double " + std::to_string(t ? t->clicked_row() : -2));
  }
  void chosen(ak::NSObject& sender) {
    auto* item = dynamic_cast<ak::NSMenuItem*>(&sender);
    calls.push_back("menu " + (item ? item->title() : std::string("?")));
  }
  bool window_should_close(ak::NSWindow&) override {
    calls.push_back("should close");
    return may_close;
  }
  void window_did_resize(ak::NSWindow& w) override {
    calls.push_back("resize " + std::to_string(static_cast<int>(w.content_rect().size.width)) +
                    "x" + std::to_string(static_cast<int>(w.content_rect().size.height)));
  }
  ak::NSInteger number_of_rows_in_table_view(ak::NSTableView&) override {
    return static_cast<ak::NSInteger>(rows.size());
  }
  std::optional<std::string> table_view_object_value(ak::NSTableView&, ak::NSTableColumn*,
                                                     ak::NSInteger row) override {
    if (row < 0 || row >= static_cast<ak::NSInteger>(rows.size()))
      return std::nullopt;
    return rows[static_cast<std::size_t>(row)];
  }
};

/// A 600 x 400 window: a label at the top, an editable field, a list in a scroll view with a
/// context menu, a progress bar and a Close button holding Escape.
class AppKitTest : public ::testing::Test {
protected:
  AppKitTest() {
    recorder->rows = {"alpha", "beta", "gamma", "delta", "epsilon"};
    window = make_window();
    auto* content = window->content_view();
    label = ak::NSTextField::label_with_string("Files");
    label->set_frame(ak::NSMakeRect(12, 368, 300, 20));
    content->add_subview(label);
    field = ak::NSTextField::text_field_with_string("notes.txt");
    field->set_frame(ak::NSMakeRect(12, 336, 300, 24));
    field->set_target(recorder);
    field->set_action(ak::selector<&Recorder::field_action>);
    field->set_accessibility_label("Name");
    content->add_subview(field);
    table = std::make_shared<ak::NSTableView>();
    table->add_table_column(std::make_shared<ak::NSTableColumn>("item"));
    table->set_allows_multiple_selection(true);
    table->set_data_source(recorder);
    table->set_target(recorder);
    table->set_double_action(ak::selector<&Recorder::double_clicked>);
    table->set_accessibility_label("Left");
    menu = std::make_shared<ak::NSMenu>();
    for (const char* title : {"Open", "Rename"}) {
      auto item = std::make_shared<ak::NSMenuItem>(title, ak::selector<&Recorder::chosen>, "");
      item->set_target(recorder);
      menu->add_item(item);
    }
    table->set_menu(menu);
    scroll = std::make_shared<ak::NSScrollView>();
    scroll->set_document_view(table);
    scroll->set_frame(ak::NSMakeRect(12, 88, 300, 240));
    content->add_subview(scroll);
    table->reload_data();
    bar = std::make_shared<ak::NSProgressIndicator>(ak::NSMakeRect(12, 18, 200, 20));
    content->add_subview(bar);
    close = ak::NSButton::button_with_title("Close", recorder, ak::selector<&Recorder::pressed>);
    close->set_frame(ak::NSMakeRect(498, 12, 90, 32));
    close->set_key_equivalent(std::string(ak::kEscapeKeyEquivalent));
    content->add_subview(close);
    window->make_key_and_order_front();
    window->make_first_responder(table.get());
  }

  ~AppKitTest() override {
    if (window)
      window->close();
  }

  std::shared_ptr<ak::NSWindow> make_window() {
    auto w = std::make_shared<ak::NSWindow>(*app, ak::NSMakeRect(0, 0, 600, 400), 15,
                                            ak::NSBackingStoreBuffered, false);
    w->set_title("Test window");
    w->set_delegate(recorder);
    w->set_content_min_size({300, 200});
    return w;
  }

  /// Carries out a control surface request and checks that it was accepted.
  nlohmann::ordered_json act(const nlohmann::json& request) {
    nlohmann::ordered_json answer = ak::handle_ui_request(*app, request);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
  }
  void key(std::string_view name, ak::NSEventModifierFlags flags = 0) {
    auto event = ak::key_press(name, flags);
    ASSERT_TRUE(event);
    app->send_event(*event);
  }
  std::vector<ak::NSUInteger> selection() const {
    auto& s = table->selected_row_indexes().indexes();
    return {s.begin(), s.end()};
  }

  sim::testing::SimRoot root; // before the window, which reads the simulated state
  std::shared_ptr<cf::PumpedRunLoop> loop = cf::PumpedRunLoop::make();
  std::shared_ptr<ak::NSApplication> app = ak::NSApplication::shared_application(*loop);
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<ak::NSWindow> window;
  std::shared_ptr<ak::NSTextField> label;
  std::shared_ptr<ak::NSTextField> field;
  std::shared_ptr<ak::NSTableView> table;
  std::shared_ptr<ak::NSMenu> menu;
  std::shared_ptr<ak::NSScrollView> scroll;
  std::shared_ptr<ak::NSProgressIndicator> bar;
  std::shared_ptr<ak::NSButton> close;
};

} // namespace appkit_test
