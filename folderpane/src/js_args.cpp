#include "js_args.h"

#include "addon_frame/js_array.h"
#include "addon_frame/number_text.h"
#include "numbers.h"

namespace folderpane {

using addon_frame::elements_of;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::number_text;

Js<std::uint32_t> pane_arg(addon_frame::CallContext& cx, std::size_t position) {
  ZOL_JS_TRY(value, cx.arg_number(position));
  if (std::optional<std::uint32_t> pane = pane_of(*value))
    return *pane;
  return cx.throw_range_error("pane must be 0 or 1, not " + number_text(*value));
}

Js<std::vector<std::string>> strings_of(Env env, napi_value array) {
  return elements_of<std::string>(env, array,
                                  [](Env e, napi_value element) { return e.to_string(element); });
}

Js<std::uint64_t> index_property(Env env, napi_value object, const char* key) {
  ZOL_JS_TRY(value, env.get_number(object, key));
  if (std::optional<std::uint64_t> index = whole_index(*value))
    return *index;
  return env.throw_range_error(std::string(key) + " must be a whole number, not " +
                               number_text(*value));
}

} // namespace folderpane
