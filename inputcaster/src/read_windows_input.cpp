#include "read_windows_input.h"

#include "addon_frame/js_array.h"
#include "codes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace inputcaster {

using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

// A property that reads as undefined is absent (`out` stays empty); null is a value of the
// wrong type. The optional results are written to `out`.
Js<void> optional_property(const Env& env, napi_value object, const char* name,
                           std::optional<napi_value>& out) {
  Js<napi_value> value = env.get(object, name);
  if (!value)
    return pending;
  if (env.type_of(*value) != napi_undefined)
    out = *value;
  return {};
}

// An optional property of one type, converted with the frame's downcast.
template <typename T>
Js<void> optional_value(const Env& env, napi_value object, const char* name,
                        Js<T> (Env::*convert)(napi_value) const, std::optional<T>& out) {
  std::optional<napi_value> value;
  if (!optional_property(env, object, name, value))
    return pending;
  if (!value)
    return {};
  Js<T> converted = (env.*convert)(*value);
  if (!converted)
    return pending;
  out = *converted;
  return {};
}

Js<void> optional_bool(const Env& env, napi_value object, const char* name,
                       std::optional<bool>& out) {
  return optional_value(env, object, name, &Env::to_bool, out);
}

Js<void> optional_number(const Env& env, napi_value object, const char* name,
                         std::optional<double>& out) {
  return optional_value(env, object, name, &Env::to_number, out);
}

// A coordinate known to lie in 0 to 65535 (or NaN, which counts as 0), truncated toward zero.
std::int32_t coordinate(double value) {
  return std::isnan(value) ? 0 : static_cast<std::int32_t>(value);
}

// The wheel is only checked to be a number: saturated into 32 bits, NaN as 0.
std::int32_t wheel_value(double value) {
  if (std::isnan(value))
    return 0;
  return static_cast<std::int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

Js<WindowsInput> read_mouse(const Env& env, napi_value object) {
  MouseInput mouse;
  Js<napi_value> x = env.get(object, "x");
  if (!x)
    return pending;
  Js<napi_value> y = env.get(object, "y");
  if (!y)
    return pending;
  if (env.type_of(*x) != napi_undefined && env.type_of(*y) != napi_undefined) {
    Js<double> px = env.to_number(*x);
    if (!px)
      return pending;
    Js<double> py = env.to_number(*y);
    if (!py)
      return pending;
    if (*py > 65535 || *px < 0 || *px > 65535 || *py < 0)
      return env.throw_error("coordinates out of bounds");
    mouse.position = MousePosition{coordinate(*px), coordinate(*py)};
  }
  if (!optional_bool(env, object, "left", mouse.left) ||
      !optional_bool(env, object, "right", mouse.right))
    return pending;
  std::optional<double> wheel;
  if (!optional_number(env, object, "wheel", wheel))
    return pending;
  if (wheel)
    mouse.wheel = wheel_value(*wheel);
  return WindowsInput{mouse};
}

Js<WindowsInput> read_keyboard(const Env& env, napi_value object) {
  KeyboardInput keyboard;
  // Both codes are read before either is checked.
  Js<napi_value> vk_code = env.get(object, "vkCode");
  if (!vk_code)
    return pending;
  Js<napi_value> scan_code = env.get(object, "scanCode");
  if (!scan_code)
    return pending;
  const bool has_vk_code = env.type_of(*vk_code) != napi_undefined;
  if (has_vk_code) {
    Js<double> value = env.to_number(*vk_code);
    if (!value)
      return pending;
    keyboard.vk_code = static_cast<std::uint16_t>(clamp_code(*value, 0xFFFF));
  }
  // Without a virtual-key code the scan code is required.
  if (!has_vk_code || env.type_of(*scan_code) != napi_undefined) {
    Js<double> value = env.to_number(*scan_code);
    if (!value)
      return pending;
    keyboard.scan_code = static_cast<std::uint16_t>(clamp_code(*value, 0xFFFF));
  }
  std::optional<bool> extended;
  std::optional<bool> released;
  if (!optional_bool(env, object, "extended", extended) ||
      !optional_bool(env, object, "released", released))
    return pending;
  keyboard.extended = extended.value_or(false);
  keyboard.released = released.value_or(false);
  return WindowsInput{keyboard};
}

Js<WindowsInput> read_windows_input(const Env& env, napi_value element) {
  Js<napi_value> object = env.to_object(element);
  if (!object)
    return pending;
  Js<std::string> type = env.get_string(*object, "type");
  if (!type)
    return pending;
  if (*type == "mouse")
    return read_mouse(env, *object);
  if (*type == "keyboard")
    return read_keyboard(env, *object);
  return env.throw_error("unsupported input type");
}

} // namespace

Js<std::vector<WindowsInput>> read_windows_inputs(const Env& env, napi_value array) {
  return addon_frame::elements_of<WindowsInput>(env, array, read_windows_input);
}

} // namespace inputcaster
