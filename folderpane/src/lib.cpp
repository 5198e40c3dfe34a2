// folderpane's JavaScript functions, in registration order: each reads and checks all of its
// arguments first, then finds the window ("the file browser window is not open" without one),
// then does its work on the AppKit side (macos/window.h).
#include "addon_frame/addon_frame.h"
#include "addon_frame/js_array.h"
#include "js_args.h"
#include "macos/window.h"
#include "numbers.h"
#include "pane_state.h"

#include <string_view>

namespace folderpane {

namespace {

using addon_frame::CallContext;
using addon_frame::elements_of;
using addon_frame::Env;
using addon_frame::Js;

constexpr std::string_view kNotOpen = "the file browser window is not open";

// Runs `work(window)` on the open window, or throws the not-open error.
template <class F> Js<napi_value> on_window(CallContext& cx, F work) {
  Js<napi_value> result = cx.undefined();
  bool open = with_pane([&](Pane& pane) { result = work(pane.window()); });
  if (!open)
    return cx.throw_error(kNotOpen);
  return result;
}

// `or_throw`: a native failure text as a thrown Error.
Js<napi_value> or_throw(CallContext& cx, const tl::expected<void, std::string>& done) {
  if (!done)
    return cx.throw_error(done.error());
  return cx.undefined();
}

Js<std::optional<MenuItem>> menu_item_of(Env env, napi_value element) {
  napi_valuetype type = env.type_of(element);
  if (type == napi_null)
    return std::nullopt;
  if (type != napi_object)
    return env.throw_downcast(addon_frame::JsType::object);
  MenuItem item;
  for (auto [key, field] : {std::pair{"id", &item.id}, std::pair{"label", &item.label},
                            std::pair{"shortcut", &item.shortcut}}) {
    ZOL_JS_TRY(text, env.get_string(element, key));
    *field = std::move(*text);
  }
  return item;
}

Js<Strings> strings_arg(CallContext& cx) {
  ZOL_JS_TRY(options, cx.arg_object(0));
  Strings strings;
  ZOL_JS_TRY(labels_array, cx.get_array(*options, "labels"));
  ZOL_JS_TRY(labels, strings_of(cx, *labels_array));
  if (labels->size() != 2)
    return cx.throw_range_error("labels must be two strings");
  strings.labels[0] = std::move((*labels)[0]);
  strings.labels[1] = std::move((*labels)[1]);
  ZOL_JS_TRY(menu_array, cx.get_array(*options, "menu"));
  ZOL_JS_TRY(menu, elements_of<std::optional<MenuItem>>(cx, *menu_array, menu_item_of));
  strings.menu = std::move(*menu);
  for (auto [key, field] :
       {std::pair{"title", &strings.title}, std::pair{"instructions", &strings.instructions},
        std::pair{"close", &strings.close}, std::pair{"rename", &strings.rename},
        std::pair{"cancel", &strings.cancel}, std::pair{"progress", &strings.progress}}) {
    ZOL_JS_TRY(text, cx.get_string(*options, key));
    *field = std::move(*text);
  }
  return strings;
}

Js<napi_value> open(CallContext& cx) {
  ZOL_JS_TRY(strings, strings_arg(cx));
  ZOL_JS_TRY(callback, cx.arg_function(1));
  // Released again on every failure below.
  Sink sink{
      std::make_shared<addon_frame::JsCallbackRef>(addon_frame::JsCallbackRef::take(cx, *callback)),
      addon_frame::JsChannel::acquire(cx)};
  if (with_pane([](Pane&) {}))
    return cx.throw_error("the file browser window is already open");
  if (!on_main_thread())
    return cx.throw_error("the file browser window can only be opened on the main thread");
  ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
  return PaneSlot::start(cx, [&]() -> Js<Pane> {
    auto window = macos::open_window(*strings, *loop);
    if (!window)
      return cx.throw_error(window.error());
    return Pane(std::move(sink), std::move(*window));
  });
}

Js<napi_value> close(CallContext& cx) {
  // The sink goes first (Pane's destructor), so the answer of a sheet ended here is dropped.
  if (on_main_thread())
    PaneSlot::stop();
  return cx.undefined();
}

Js<napi_value> raise(CallContext& cx) {
  return on_window(cx, [&](macos::Window& w) {
    macos::raise(w);
    return cx.undefined();
  });
}

Js<napi_value> set_label(CallContext& cx) {
  ZOL_JS_TRY(pane, pane_arg(cx, 0));
  ZOL_JS_TRY(text, cx.arg_string(1));
  return on_window(cx, [&](macos::Window& w) {
    macos::set_label(w, *pane, *text);
    return cx.undefined();
  });
}

Js<std::vector<std::int32_t>> row_indexes_of(Env env, napi_value array) {
  return elements_of<std::int32_t>(env, array, [](Env e, napi_value element) -> Js<std::int32_t> {
    ZOL_JS_TRY(number, e.to_number(element));
    return int32_of(*number);
  });
}

Js<napi_value> set_rows(CallContext& cx) {
  ZOL_JS_TRY(pane, pane_arg(cx, 0));
  ZOL_JS_TRY(rows_array, cx.arg_array(1));
  ZOL_JS_TRY(rows, strings_of(cx, *rows_array));
  ZOL_JS_TRY(focused, cx.arg_number(2));
  ZOL_JS_TRY(selected_array, cx.arg_array(3));
  ZOL_JS_TRY(selected, row_indexes_of(cx, *selected_array));
  ZOL_JS_TRY(generation, cx.arg_number(4));
  return on_window(cx, [&](macos::Window& w) {
    macos::set_rows(w, *pane, *rows, int32_of(*focused), *selected, uint32_of(*generation));
    return cx.undefined();
  });
}

Js<napi_value> focused_row(CallContext& cx) {
  ZOL_JS_TRY(pane, pane_arg(cx, 0));
  return on_window(cx, [&](macos::Window& w) -> Js<napi_value> {
    return cx.number(macos::focused_row(w, *pane));
  });
}

Js<napi_value> selected_rows(CallContext& cx) {
  ZOL_JS_TRY(pane, pane_arg(cx, 0));
  return on_window(
      cx, [&](macos::Window& w) { return rows_array(cx, macos::selected_rows(w, *pane)); });
}

Js<napi_value> focused_pane(CallContext& cx) {
  return on_window(
      cx, [&](macos::Window& w) -> Js<napi_value> { return cx.number(macos::focused_pane(w)); });
}

Js<napi_value> focus_list(CallContext& cx) {
  ZOL_JS_TRY(pane, pane_arg(cx, 0));
  return on_window(cx, [&](macos::Window& w) {
    macos::focus_list(w, *pane);
    return cx.undefined();
  });
}

Js<napi_value> announce(CallContext& cx) {
  ZOL_JS_TRY(text, cx.arg_string(0));
  return on_window(cx, [&](macos::Window& w) {
    macos::announce(w, *text);
    return cx.undefined();
  });
}

Js<napi_value> set_status(CallContext& cx) {
  ZOL_JS_TRY(text, cx.arg_string(0));
  return on_window(cx, [&](macos::Window& w) {
    macos::set_status(w, *text);
    return cx.undefined();
  });
}

Js<napi_value> set_button(CallContext& cx) {
  ZOL_JS_TRY(name, cx.arg_string(0));
  if (*name != "cancelTransfer" && *name != "cancelChange")
    return cx.throw_range_error("there is no button " + *name);
  ZOL_JS_TRY(value, cx.arg(1));
  std::optional<std::string> label;
  if (cx.type_of(*value) != napi_null) {
    ZOL_JS_TRY(text, cx.to_string(*value));
    label = std::move(*text);
  }
  return on_window(cx, [&](macos::Window& w) {
    macos::set_button(w, *name, label);
    return cx.undefined();
  });
}

Js<napi_value> set_progress(CallContext& cx) {
  ZOL_JS_TRY(value, cx.arg(0));
  std::optional<double> progress;
  if (cx.type_of(*value) != napi_null) {
    ZOL_JS_TRY(number, cx.to_number(*value));
    progress = progress_of(*number);
  }
  return on_window(cx, [&](macos::Window& w) {
    macos::set_progress(w, progress);
    return cx.undefined();
  });
}

Js<napi_value> begin_rename(CallContext& cx) {
  ZOL_JS_TRY(label, cx.arg_string(0));
  ZOL_JS_TRY(name, cx.arg_string(1));
  ZOL_JS_TRY(stem_length, cx.arg_number(2));
  return on_window(cx, [&](macos::Window& w) {
    macos::begin_rename(w, *label, *name, uint64_of(*stem_length));
    return cx.undefined();
  });
}

Js<napi_value> focus_rename(CallContext& cx) {
  return on_window(cx, [&](macos::Window& w) {
    macos::focus_rename(w);
    return cx.undefined();
  });
}

Js<napi_value> end_rename(CallContext& cx) {
  return on_window(cx, [&](macos::Window& w) {
    macos::end_rename(w);
    return cx.undefined();
  });
}

Js<Question> question_arg(CallContext& cx) {
  Question question;
  ZOL_JS_TRY(id, cx.arg_number(0));
  question.id = uint32_of(*id);
  ZOL_JS_TRY(object, cx.arg_object(1));
  ZOL_JS_TRY(buttons_array, cx.get_array(*object, "buttons"));
  ZOL_JS_TRY(buttons, strings_of(cx, *buttons_array));
  question.buttons = std::move(*buttons);
  ZOL_JS_TRY(warning, cx.get_bool(*object, "warning"));
  question.warning = *warning;
  ZOL_JS_TRY(message, cx.get_string(*object, "message"));
  question.message = std::move(*message);
  ZOL_JS_TRY(detail, cx.get_string(*object, "detail"));
  question.detail = std::move(*detail);
  ZOL_JS_TRY(default_button, index_property(cx, *object, "defaultButton"));
  question.default_button = *default_button;
  ZOL_JS_TRY(cancel_button, index_property(cx, *object, "cancelButton"));
  question.cancel_button = *cancel_button;
  std::size_t count = question.buttons.size();
  if (count == 0 || question.default_button >= count || question.cancel_button >= count)
    return cx.throw_range_error(
        "a question needs buttons, and its default and cancel buttons among them");
  return question;
}

Js<napi_value> ask(CallContext& cx) {
  ZOL_JS_TRY(question, question_arg(cx));
  return on_window(cx, [&](macos::Window& w) { return or_throw(cx, macos::ask(w, *question)); });
}

constexpr addon_frame::FunctionSpec functions[] = {
    {"open", open},
    {"close", close},
    {"raise", raise},
    {"setLabel", set_label},
    {"setRows", set_rows},
    {"focusedRow", focused_row},
    {"selectedRows", selected_rows},
    {"focusedPane", focused_pane},
    {"focusList", focus_list},
    {"announce", announce},
    {"setStatus", set_status},
    {"setButton", set_button},
    {"setProgress", set_progress},
    {"beginRename", begin_rename},
    {"focusRename", focus_rename},
    {"endRename", end_rename},
    {"ask", ask},
};

} // namespace

} // namespace folderpane

ZOL_ADDON_MODULE(folderpane::functions)
