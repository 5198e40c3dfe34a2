// Values, downcasts, properties and calls of one environment, each Node-API call checked.
#include "addon_frame/env.h"

namespace addon_frame {

std::string_view js_type_name(JsType type) {
  switch (type) {
  case JsType::number:
    return "number";
  case JsType::string:
    return "string";
  case JsType::boolean:
    return "boolean";
  case JsType::object:
    return "object";
  case JsType::array:
    return "Array";
  case JsType::function:
    return "function";
  case JsType::buffer:
    return "Buffer";
  }
  fault("unknown JsType");
}

// Calls `fn` whose last parameter receives a T, and gives that T.
#define ZOL_NAPI_OUT(T, fn, ...)                                                                   \
  [&] {                                                                                            \
    T out{};                                                                                       \
    ZOL_NAPI(fn, __VA_ARGS__, &out);                                                               \
    return out;                                                                                    \
  }()

namespace {

napi_value make_string(napi_env env, std::string_view text) {
  return ZOL_NAPI_OUT(napi_value, napi_create_string_utf8, env, text.data(), text.size());
}

} // namespace

napi_value Env::undefined() const { return ZOL_NAPI_OUT(napi_value, napi_get_undefined, env_); }

napi_value Env::null() const { return ZOL_NAPI_OUT(napi_value, napi_get_null, env_); }

napi_value Env::boolean(bool b) const {
  return ZOL_NAPI_OUT(napi_value, napi_get_boolean, env_, b);
}

napi_value Env::number(double d) const {
  return ZOL_NAPI_OUT(napi_value, napi_create_double, env_, d);
}

napi_value Env::string(std::string_view utf8) const { return make_string(env_, utf8); }

napi_value Env::object() const { return ZOL_NAPI_OUT(napi_value, napi_create_object, env_); }

napi_value Env::array(std::size_t length) const {
  return ZOL_NAPI_OUT(napi_value, napi_create_array_with_length, env_, length);
}

napi_value Env::buffer(std::span<const std::uint8_t> bytes) const {
  napi_value value = nullptr;
  void* copy = nullptr;
  if (!ZOL_NAPI_LIVE(napi_create_buffer_copy, env_, bytes.size(), bytes.data(), &copy, &value))
    return undefined();
  return value;
}

napi_value Env::date(double ms) const {
  napi_value value = nullptr;
  if (!ZOL_NAPI_LIVE(napi_create_date, env_, ms, &value))
    return undefined();
  return value;
}

napi_value Env::error(std::string_view message) const {
  return ZOL_NAPI_OUT(napi_value, napi_create_error, env_, nullptr, make_string(env_, message));
}

napi_value Env::type_error(std::string_view message) const {
  return ZOL_NAPI_OUT(napi_value, napi_create_type_error, env_, nullptr,
                      make_string(env_, message));
}

napi_value Env::range_error(std::string_view message) const {
  return ZOL_NAPI_OUT(napi_value, napi_create_range_error, env_, nullptr,
                      make_string(env_, message));
}

// A throw while an exception is pending keeps the first one, which is what the code went past:
// Node would refuse the second throw, and a settle step must still reject with the first.
tl::unexpected<Pending> Env::throw_value(napi_value value) const {
  if (!exception_pending())
    ZOL_NAPI(napi_throw, env_, value);
  return pending;
}

tl::unexpected<Pending> Env::throw_error(std::string_view message) const {
  return throw_value(error(message));
}

tl::unexpected<Pending> Env::throw_type_error(std::string_view message) const {
  return throw_value(type_error(message));
}

tl::unexpected<Pending> Env::throw_range_error(std::string_view message) const {
  return throw_value(range_error(message));
}

tl::unexpected<Pending> Env::throw_downcast(JsType type) const {
  return throw_type_error("failed to downcast any to " + std::string(js_type_name(type)));
}

bool Env::exception_pending() const { return ZOL_NAPI_OUT(bool, napi_is_exception_pending, env_); }

napi_value Env::take_exception() const {
  return ZOL_NAPI_OUT(napi_value, napi_get_and_clear_last_exception, env_);
}

napi_valuetype Env::type_of(napi_value value) const {
  return ZOL_NAPI_OUT(napi_valuetype, napi_typeof, env_, value);
}

bool Env::is_undefined_or_null(napi_value value) const {
  napi_valuetype type = type_of(value);
  return type == napi_undefined || type == napi_null;
}

bool Env::is_array(napi_value value) const {
  return ZOL_NAPI_OUT(bool, napi_is_array, env_, value);
}

bool Env::is_buffer(napi_value value) const {
  return ZOL_NAPI_OUT(bool, napi_is_buffer, env_, value);
}

bool Env::strict_equals(napi_value a, napi_value b) const {
  return ZOL_NAPI_OUT(bool, napi_strict_equals, env_, a, b);
}

Js<double> Env::to_number(napi_value value) const {
  if (type_of(value) != napi_number)
    return throw_downcast(JsType::number);
  double result = 0;
  ZOL_NAPI(napi_get_value_double, env_, value, &result);
  return result;
}

Js<std::string> Env::to_string(napi_value value) const {
  if (type_of(value) != napi_string)
    return throw_downcast(JsType::string);
  std::size_t length = 0;
  ZOL_NAPI(napi_get_value_string_utf8, env_, value, nullptr, 0, &length);
  std::string result(length, '\0');
  // The string's own terminating NUL slot takes the one that Node writes.
  ZOL_NAPI(napi_get_value_string_utf8, env_, value, result.data(), length + 1, &length);
  result.resize(length);
  return result;
}

Js<bool> Env::to_bool(napi_value value) const {
  if (type_of(value) != napi_boolean)
    return throw_downcast(JsType::boolean);
  bool result = false;
  ZOL_NAPI(napi_get_value_bool, env_, value, &result);
  return result;
}

Js<napi_value> Env::to_object(napi_value value) const {
  if (type_of(value) != napi_object)
    return throw_downcast(JsType::object);
  return value;
}

Js<napi_value> Env::to_array(napi_value value) const {
  if (!is_array(value))
    return throw_downcast(JsType::array);
  return value;
}

Js<napi_value> Env::to_function(napi_value value) const {
  if (type_of(value) != napi_function)
    return throw_downcast(JsType::function);
  return value;
}

Js<std::span<std::uint8_t>> Env::to_buffer(napi_value value) const {
  if (!is_buffer(value))
    return throw_downcast(JsType::buffer);
  void* data = nullptr;
  std::size_t length = 0;
  ZOL_NAPI(napi_get_buffer_info, env_, value, &data, &length);
  if (length == 0)
    return std::span<std::uint8_t>();
  return std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), length);
}

Js<napi_value> Env::get(napi_value object, const char* name) const {
  napi_value value = nullptr;
  if (!ZOL_NAPI_JS(napi_get_named_property, env_, object, name, &value))
    return pending;
  return value;
}

Js<double> Env::get_number(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_number(v); });
}

Js<std::string> Env::get_string(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_string(v); });
}

Js<bool> Env::get_bool(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_bool(v); });
}

Js<napi_value> Env::get_object(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_object(v); });
}

Js<napi_value> Env::get_array(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_array(v); });
}

Js<napi_value> Env::get_function(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_function(v); });
}

Js<std::span<std::uint8_t>> Env::get_buffer(napi_value object, const char* name) const {
  return get(object, name).and_then([this](napi_value v) { return to_buffer(v); });
}

Js<bool> Env::has(napi_value object, const char* name) const {
  bool result = false;
  if (!ZOL_NAPI_JS(napi_has_named_property, env_, object, name, &result))
    return pending;
  return result;
}

Js<void> Env::set(napi_value object, const char* name, napi_value value) const {
  if (!ZOL_NAPI_JS(napi_set_named_property, env_, object, name, value))
    return pending;
  return {};
}

std::uint32_t Env::array_length(napi_value array) const {
  return ZOL_NAPI_OUT(std::uint32_t, napi_get_array_length, env_, array);
}

Js<napi_value> Env::get_element(napi_value array, std::uint32_t index) const {
  napi_value value = nullptr;
  if (!ZOL_NAPI_JS(napi_get_element, env_, array, index, &value))
    return pending;
  return value;
}

Js<void> Env::set_element(napi_value array, std::uint32_t index, napi_value value) const {
  if (!ZOL_NAPI_JS(napi_set_element, env_, array, index, value))
    return pending;
  return {};
}

Js<napi_value> Env::call(napi_value function, std::span<const napi_value> args) const {
  napi_value result = nullptr;
  if (!ZOL_NAPI_JS(napi_call_function, env_, undefined(), function, args.size(), args.data(),
                   &result))
    return pending;
  return result;
}

uv_loop_s* Env::uv_loop() const { return ZOL_NAPI_OUT(uv_loop_s*, napi_get_uv_event_loop, env_); }

} // namespace addon_frame
