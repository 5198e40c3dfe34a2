#include "entry_js.h"

#include "addon_frame/js_array.h"
#include "addon_frame/number_text.h"
#include "deliver.h"
#include "js_args.h"

#include <cmath>

namespace filecourier {

using addon_frame::Env;
using addon_frame::Js;
using addon_frame::number_text;
using addon_frame::pending;
using addon_frame::whole_number;

namespace {

Js<TransferEntry> entry_from_js(Env env, napi_value value) {
  Js<napi_value> object = env.to_object(value);
  if (!object)
    return pending;
  TransferEntry entry;
  Js<std::string> path = env.get_string(*object, "path");
  if (!path)
    return pending;
  entry.path = std::move(*path);
  Js<bool> is_folder = env.get_bool(*object, "isDirectory");
  if (!is_folder)
    return pending;
  entry.is_folder = *is_folder;
  Js<double> size = env.get_number(*object, "size");
  if (!size)
    return pending;
  std::optional<std::uint64_t> whole = whole_number(*size, kMaxOffset);
  if (!whole)
    return env.throw_range_error("an entry's size must be a whole number of bytes, not " +
                                 number_text(*size));
  entry.size = *whole;
  Js<napi_value> modified = env.get(*object, "modified");
  if (!modified)
    return pending;
  if (env.type_of(*modified) == napi_number) {
    Js<double> ms = env.to_number(*modified);
    if (!ms)
      return pending;
    if (std::isfinite(*ms))
      entry.modified = *ms;
  }
  if (!entry.is_folder) {
    Js<napi_value> executable = env.get(*object, "executable");
    if (!executable)
      return pending;
    entry.executable = env.strict_equals(*executable, env.boolean(true));
  }
  return entry;
}

} // namespace

Js<std::vector<TransferEntry>> entries_from_js(Env env, napi_value array) {
  return addon_frame::elements_of<TransferEntry>(env, array, entry_from_js);
}

Js<napi_value> entry_to_js(Env env, const TransferEntry& entry) {
  napi_value object = env.object();
  if (!env.set(object, "path", env.string(entry.path)) ||
      !env.set(object, "isDirectory", env.boolean(entry.is_folder)) ||
      !env.set(object, "size", env.number(static_cast<double>(entry.size))) ||
      !env.set(object, "modified", entry.modified ? env.number(*entry.modified) : env.null()))
    return pending;
  if (entry.executable && !env.set(object, "executable", env.boolean(true)))
    return pending;
  return object;
}

Js<napi_value> check_new_name_js(addon_frame::CallContext& cx) {
  ZOL_JS_TRY(name, cx.arg_string(0));
  tl::expected<void, Failure> checked = check_new_name(*name);
  if (checked)
    return cx.undefined();
  Js<napi_value> error = failure_error(cx, checked.error());
  if (!error)
    return pending;
  return cx.throw_value(*error);
}

} // namespace filecourier
