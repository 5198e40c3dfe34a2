#include "event.h"

#include "addon_frame/js_array.h"

#include <initializer_list>
#include <utility>

namespace folderpane {

namespace {

using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

using Field = std::pair<const char*, napi_value>;

Js<napi_value> object_of(Env env, std::initializer_list<Field> fields) {
  napi_value object = env.object();
  for (const auto& [key, value] : fields)
    if (!env.set(object, key, value))
      return pending;
  return object;
}

// "type", then the list's fields, then the `Rows` in their order.
Js<napi_value> list_event(Env env, const char* type, std::uint32_t pane, const char* key,
                          const std::string* text, const Rows& rows) {
  Js<napi_value> selected = rows_array(env, rows.selected);
  if (!selected)
    return pending;
  napi_value object = env.object();
  if (!env.set(object, "type", env.string(type)) || !env.set(object, "pane", env.number(pane)))
    return pending;
  if (key != nullptr && !env.set(object, key, env.string(*text)))
    return pending;
  if (!env.set(object, "focused", env.number(rows.focused)) ||
      !env.set(object, "selected", *selected) ||
      !env.set(object, "generation", env.number(rows.generation)))
    return pending;
  return object;
}

struct ToObject {
  Env env;
  Js<napi_value> operator()(const ActivateEvent& e) const {
    return list_event(env, "activate", e.pane, nullptr, nullptr, e.rows);
  }
  Js<napi_value> operator()(const KeyEvent& e) const {
    return list_event(env, "key", e.pane, "key", &e.key, e.rows);
  }
  Js<napi_value> operator()(const MenuEvent& e) const {
    return list_event(env, "menu", e.pane, "id", &e.id, e.rows);
  }
  Js<napi_value> operator()(const ButtonEvent& e) const {
    return object_of(env, {{"type", env.string("button")}, {"button", env.string(e.button)}});
  }
  Js<napi_value> operator()(const RenameEvent& e) const {
    return object_of(env, {{"type", env.string("rename")}, {"name", env.string(e.name)}});
  }
  Js<napi_value> operator()(const RenameCancelEvent&) const {
    return object_of(env, {{"type", env.string("renameCancel")}});
  }
  Js<napi_value> operator()(const AnswerEvent& e) const {
    return object_of(env, {{"type", env.string("answer")},
                           {"id", env.number(e.id)},
                           {"button", env.number(e.button)}});
  }
  Js<napi_value> operator()(const CloseEvent&) const {
    return object_of(env, {{"type", env.string("close")}});
  }
};

} // namespace

Js<napi_value> event_object(Env env, const Event& event) {
  return std::visit(ToObject{env}, event);
}

Js<napi_value> rows_array(Env env, const std::vector<std::int32_t>& rows) {
  return addon_frame::array_of(
      env, rows, [](Env e, std::int32_t row) -> Js<napi_value> { return e.number(row); });
}

} // namespace folderpane
