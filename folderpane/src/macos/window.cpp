// The window up to the point where it stands on the screen: building it (`open`), the view
// updates behind the JavaScript functions, `layout`, the plain buttons and the delegate, and
// taking it down again (`close`).
#include "layout_frames.h"
#include "pane_state.h"
#include "platform/appkit/accessibility.h"
#include "platform/appkit/menu.h"
#include "shortcut.h"
#include "views.h"

#include <limits>

namespace folderpane::macos {

namespace {

constexpr ak::NSWindowStyleMask kStyle =
    ak::NSWindowStyleMaskTitled | ak::NSWindowStyleMaskClosable |
    ak::NSWindowStyleMaskMiniaturizable | ak::NSWindowStyleMaskResizable;
constexpr int kBezelBorder = 2;

std::shared_ptr<ak::NSButton> make_button(std::string title,
                                          const std::shared_ptr<ZolFileBrowserController>& target,
                                          ak::Selector action, bool hidden) {
  auto button = ak::NSButton::button_with_title(std::move(title), target, action);
  button->set_hidden(hidden);
  return button;
}

// The pane's context menu: tag p x 1000 + k for the k-th entry that is not a separator.
std::shared_ptr<ak::NSMenu> make_menu(const Strings& strings, std::uint32_t pane,
                                      const std::shared_ptr<ZolFileBrowserController>& target) {
  auto menu = std::make_shared<ak::NSMenu>();
  menu->set_autoenables_items(false);
  ak::NSInteger k = 0;
  for (const std::optional<MenuItem>& entry : strings.menu) {
    if (!entry) {
      menu->add_item(ak::NSMenuItem::separator_item());
      continue;
    }
    KeyEquivalent key = key_equivalent_of(entry->shortcut);
    auto item = std::make_shared<ak::NSMenuItem>(
        entry->label, ak::selector<&ZolFileBrowserController::menu_chosen>, key.key);
    item->set_key_equivalent_modifier_mask(key.modifier_mask);
    item->set_tag(pane * 1000 + k++);
    item->set_target(target);
    menu->add_item(std::move(item));
  }
  return menu;
}

void build_pane(Window::Views& v, const Strings& strings, std::uint32_t p) {
  ak::NSView& content = *v.window->content_view();
  v.pane_labels[p] = ak::NSTextField::label_with_string(strings.labels[p]);
  content.add_subview(v.pane_labels[p]);

  auto list = std::make_shared<ZolFileBrowserTable>(p);
  auto column = std::make_shared<ak::NSTableColumn>("item");
  column->set_width(400);
  column->set_editable(false);
  list->add_table_column(std::move(column));
  list->set_has_header_view(false);
  list->set_allows_multiple_selection(true);
  list->set_menu(make_menu(strings, p, v.controller));
  list->set_tag(p);
  list->set_accessibility_label(strings.labels[p]);
  list->set_data_source(v.controller);
  list->set_target(v.controller);
  list->set_double_action(ak::selector<&ZolFileBrowserController::double_clicked>);
  v.lists[p] = list;

  auto scroll = std::make_shared<ak::NSScrollView>(ak::NSZeroRect);
  scroll->set_document_view(list);
  scroll->set_has_vertical_scroller(true);
  scroll->set_border_type(kBezelBorder);
  content.add_subview(scroll);
  v.scroll_views[p] = std::move(scroll);
}

ak::NSRect rect_of(const Frame& f) { return ak::NSMakeRect(f.x, f.y, f.width, f.height); }

std::optional<double> fitting_width_if_shown(const ak::NSButton& button) {
  if (button.is_hidden())
    return std::nullopt;
  return button.fitting_size().width;
}

} // namespace

bool with_views(const std::function<void(Window::Views&)>& body) {
  return with_pane([&](Pane& pane) { body(pane.window().views()); });
}

Window::Window(std::unique_ptr<Views> views) : views_(std::move(views)) {}

// `close`, from its third step: the sink has gone already.
Window::~Window() {
  Views& v = *views_;
  if (ak::NSWindow* sheet = v.window->attached_sheet())
    v.window->end_sheet(*sheet);
  v.window->set_delegate({});
  for (const auto& list : v.lists) {
    list->set_data_source({});
    list->set_target({});
    if (const std::shared_ptr<ak::NSMenu>& menu = list->menu()) {
      menu->cancel_tracking_without_animation();
      for (const auto& item : menu->item_array())
        item->set_target({});
    }
  }
  v.rename_field->set_target({});
  for (const auto* button :
       {&v.rename_confirm, &v.rename_cancel, &v.cancel_transfer, &v.cancel_change, &v.close_button})
    (*button)->set_target({});
  v.window->close();
}

tl::expected<std::unique_ptr<Window>, std::string>
open_window(const Strings& strings, std::shared_ptr<platform::cf::MainRunLoop> loop) {
  auto v = std::make_unique<Window::Views>();
  v->app = ak::NSApplication::shared_application(*loop);

  std::vector<std::string> menu_ids;
  for (const std::optional<MenuItem>& entry : strings.menu)
    if (entry)
      menu_ids.push_back(entry->id);
  v->controller = std::make_shared<ZolFileBrowserController>(std::move(menu_ids));

  v->window = std::make_shared<ZolFolderpane>(*v->app, ak::NSMakeRect(0, 0, 900, 700), kStyle,
                                              ak::NSBackingStoreBuffered, false);
  v->window->set_released_when_closed(false);
  v->window->set_title(strings.title);
  v->window->set_content_min_size({480, 360});
  v->window->set_delegate(v->controller);
  ak::NSView* content = v->window->content_view();
  if (content == nullptr) {
    v->window->close();
    return tl::unexpected(std::string("the file browser window has no content view"));
  }

  v->instructions = ak::NSTextField::wrapping_label_with_string(strings.instructions);
  content->add_subview(v->instructions);
  v->rename_prompt = ak::NSTextField::label_with_string("");
  v->rename_prompt->set_hidden(true);
  content->add_subview(v->rename_prompt);
  v->rename_field = ak::NSTextField::text_field_with_string("");
  v->rename_field->set_target(v->controller);
  v->rename_field->set_action(ak::selector<&ZolFileBrowserController::rename_pressed>);
  v->rename_field->cell()->set_sends_action_on_end_editing(false);
  v->rename_field->set_hidden(true);
  content->add_subview(v->rename_field);
  v->rename_confirm = make_button(strings.rename, v->controller,
                                  ak::selector<&ZolFileBrowserController::rename_pressed>, true);
  content->add_subview(v->rename_confirm);
  v->rename_cancel =
      make_button(strings.cancel, v->controller,
                  ak::selector<&ZolFileBrowserController::rename_cancel_pressed>, true);
  content->add_subview(v->rename_cancel);

  build_pane(*v, strings, 0);
  build_pane(*v, strings, 1);

  v->status = ak::NSTextField::label_with_string("");
  content->add_subview(v->status);
  v->progress = std::make_shared<ak::NSProgressIndicator>(ak::NSZeroRect);
  v->progress->set_indeterminate(false);
  v->progress->set_min_value(0);
  v->progress->set_max_value(100);
  v->progress->set_accessibility_label(strings.progress);
  v->progress->set_hidden(true);
  content->add_subview(v->progress);
  v->cancel_transfer = make_button(
      "", v->controller, ak::selector<&ZolFileBrowserController::cancel_transfer_pressed>, true);
  content->add_subview(v->cancel_transfer);
  v->cancel_change = make_button(
      "", v->controller, ak::selector<&ZolFileBrowserController::cancel_change_pressed>, true);
  content->add_subview(v->cancel_change);
  v->close_button = make_button(strings.close, v->controller,
                                ak::selector<&ZolFileBrowserController::close_pressed>, false);
  v->close_button->set_key_equivalent(std::string(ak::kEscapeKeyEquivalent));
  content->add_subview(v->close_button);

  v->window->set_autorecalculates_key_view_loop(true);
  v->window->set_initial_first_responder(v->lists[0]);
  layout(*v);
  v->window->center();
  v->window->make_key_and_order_front();
  v->window->make_first_responder(v->lists[0].get());
  v->app->activate_ignoring_other_apps(true);
  v->last_pane = 0;
  return std::make_unique<Window>(std::move(v));
}

void layout(Window::Views& v) {
  ak::NSView* content = v.window->content_view();
  if (content == nullptr)
    return;
  ak::NSRect bounds = content->bounds();
  LayoutNeeds needs;
  needs.width = bounds.size.width;
  needs.height = bounds.size.height;
  const double inner = inner_width(needs.width);
  ak::NSCell* cell = v.instructions->cell();
  needs.instructions_height =
      cell == nullptr ? 20
                      : cell->cell_size_for_bounds(
                                ak::NSMakeRect(0, 0, inner, std::numeric_limits<double>::max()))
                            .height;
  if (!v.rename_field->is_hidden())
    needs.rename_buttons = {
        {v.rename_cancel->fitting_size().width, v.rename_confirm->fitting_size().width}};
  needs.bottom_buttons[kCloseButton] = fitting_width_if_shown(*v.close_button);
  needs.bottom_buttons[kCancelChangeButton] = fitting_width_if_shown(*v.cancel_change);
  needs.bottom_buttons[kCancelTransferButton] = fitting_width_if_shown(*v.cancel_transfer);

  LayoutFrames f = layout_frames(needs);
  v.instructions->set_frame(rect_of(f.instructions));
  if (f.rename) {
    v.rename_prompt->set_frame(rect_of(f.rename->prompt));
    v.rename_cancel->set_frame(rect_of(f.rename->cancel));
    v.rename_confirm->set_frame(rect_of(f.rename->confirm));
    v.rename_field->set_frame(rect_of(f.rename->field));
  }
  for (int p = 0; p < 2; ++p) {
    v.pane_labels[p]->set_frame(rect_of(f.pane_labels[p]));
    v.scroll_views[p]->set_frame(rect_of(f.scroll_views[p]));
  }
  v.status->set_frame(rect_of(f.status));
  const std::shared_ptr<ak::NSButton>* bottom[] = {&v.close_button, &v.cancel_change,
                                                   &v.cancel_transfer};
  for (int b : {kCloseButton, kCancelChangeButton, kCancelTransferButton})
    if (f.bottom_buttons[b])
      (*bottom[b])->set_frame(rect_of(*f.bottom_buttons[b]));
  v.progress->set_frame(rect_of(f.progress));
}

void move_focus_off(Window::Views& v, std::initializer_list<const ak::NSView*> off) {
  ak::NSResponder* first = v.window->first_responder();
  if (first == nullptr || first == v.window.get())
    return;
  bool editing_off = false;
  bool first_off = false;
  for (const ak::NSView* view : off) {
    editing_off |= view == v.rename_field.get() && v.rename_field->current_editor() != nullptr;
    first_off |= static_cast<const ak::NSResponder*>(view) == first;
  }
  if (editing_off || first_off)
    v.window->make_first_responder(v.lists[v.last_pane].get());
}

void raise(Window& window) {
  Window::Views& v = window.views();
  if (v.window->is_miniaturized())
    v.window->deminiaturize();
  v.window->make_key_and_order_front();
  v.app->activate_ignoring_other_apps(true);
}

void set_label(Window& window, std::uint32_t pane, const std::string& text) {
  Window::Views& v = window.views();
  v.pane_labels[pane]->set_string_value(text);
  v.lists[pane]->set_accessibility_label(text);
}

void set_status(Window& window, const std::string& text) {
  window.views().status->set_string_value(text);
}

void announce(Window& window, const std::string& text) {
  Window::Views& v = window.views();
  v.status->set_string_value(text);
  ak::NSAccessibilityPostNotificationWithUserInfo(
      *v.app, ak::NSAccessibilityAnnouncementRequestedNotification,
      {text, ak::NSAccessibilityPriorityLevel::High});
}

void set_button(Window& window, const std::string& name, const std::optional<std::string>& label) {
  Window::Views& v = window.views();
  ak::NSButton& button = name == "cancelTransfer" ? *v.cancel_transfer : *v.cancel_change;
  if (label) {
    button.set_title(*label);
    button.set_hidden(false);
  } else {
    move_focus_off(v, {&button});
    button.set_hidden(true);
  }
  layout(v);
}

void set_progress(Window& window, std::optional<double> value) {
  Window::Views& v = window.views();
  if (value) {
    v.progress->set_double_value(*value);
    v.progress->set_hidden(false);
  } else {
    move_focus_off(v, {v.progress.get()});
    v.progress->set_hidden(true);
  }
}

void ZolFileBrowserController::close_pressed(ak::NSObject&) { emit(CloseEvent{}); }

void ZolFileBrowserController::cancel_transfer_pressed(ak::NSObject&) {
  emit(ButtonEvent{"cancelTransfer"});
}

void ZolFileBrowserController::cancel_change_pressed(ak::NSObject&) {
  emit(ButtonEvent{"cancelChange"});
}

ak::NSInteger ZolFileBrowserController::number_of_rows_in_table_view(ak::NSTableView& table) {
  ak::NSInteger pane = table.tag();
  if (pane < 0 || pane > 1)
    return 0;
  return static_cast<ak::NSInteger>(rows_[pane].size());
}

std::optional<std::string> ZolFileBrowserController::table_view_object_value(ak::NSTableView& table,
                                                                             ak::NSTableColumn*,
                                                                             ak::NSInteger row) {
  ak::NSInteger pane = table.tag();
  if (pane < 0 || pane > 1 || row < 0 || row >= static_cast<ak::NSInteger>(rows_[pane].size()))
    return std::nullopt;
  return rows_[pane][row];
}

bool ZolFileBrowserController::window_should_close(ak::NSWindow&) {
  emit(CloseEvent{});
  return false;
}

void ZolFileBrowserController::window_did_resize(ak::NSWindow&) {
  with_views([](Window::Views& v) { layout(v); });
}

} // namespace folderpane::macos
