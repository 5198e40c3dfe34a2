// The environment as an add-on sees it on the JavaScript thread: value makers, downcasts with the
// frame's TypeErrors, properties, calls into JavaScript and thrown errors.
//
// How a failure travels: every operation that can leave a JavaScript exception pending returns
// `Js<T>` (a `tl::expected<T, Pending>`). An empty result means "an exception is pending": the
// caller returns it upward at once (`if (!v) return pending;`), and the function body finally
// returns it to the frame, which hands the exception to the host. `throw_*` return `pending`
// themselves, so `return env.throw_error("not running");` reads as it should.
#pragma once

#include "addon_frame/node_api_table.h"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace addon_frame {

/// Says that a JavaScript exception is pending.
struct Pending {};

/// The value returned to say "an exception is pending"; converts to any `Js<T>`.
inline const tl::unexpected<Pending> pending{Pending{}};

/// A result, or `pending`.
template <class T> using Js = tl::expected<T, Pending>;

/// The expected types of the frame's downcast TypeError "failed to downcast any to {}".
enum class JsType { number, string, boolean, object, array, function, buffer };

/// The name of `type` in the downcast message ("number", ..., "Array", "function", "Buffer").
std::string_view js_type_name(JsType type);

/// A JavaScript environment, used on its JavaScript thread only. Cheap to copy.
class Env {
public:
  explicit Env(napi_env env) : env_(env) {}

  napi_env raw() const { return env_; }

  /// @name Values
  /// A maker that needs JavaScript to run (`buffer`, `date`) gives undefined while an exception
  /// is pending or once the environment is being torn down.
  /// @{
  napi_value undefined() const;
  napi_value null() const;
  napi_value boolean(bool value) const;
  napi_value number(double value) const;
  /// A string from UTF-8 bytes (invalid sequences become U+FFFD).
  napi_value string(std::string_view utf8) const;
  napi_value object() const;
  napi_value array(std::size_t length = 0) const;
  /// A new Buffer holding a copy of `bytes`.
  napi_value buffer(std::span<const std::uint8_t> bytes) const;
  /// A Date at `ms` milliseconds since 1970.
  napi_value date(double ms) const;
  /// An `Error`, `TypeError` or `RangeError` with `message`, not thrown.
  napi_value error(std::string_view message) const;
  napi_value type_error(std::string_view message) const;
  napi_value range_error(std::string_view message) const;
  /// @}

  /// @name Thrown errors: each throws and returns `pending`; while an exception is already
  /// pending, that one stays and nothing more is thrown.
  /// @{
  tl::unexpected<Pending> throw_error(std::string_view message) const;
  tl::unexpected<Pending> throw_type_error(std::string_view message) const;
  tl::unexpected<Pending> throw_range_error(std::string_view message) const;
  /// Throws any value (an Error made with `error` and given extra properties, for example).
  tl::unexpected<Pending> throw_value(napi_value value) const;
  /// Throws the frame's TypeError "failed to downcast any to {type}".
  tl::unexpected<Pending> throw_downcast(JsType type) const;
  bool exception_pending() const;
  /// Takes the pending exception and clears it (undefined when none is pending).
  napi_value take_exception() const;
  /// @}

  /// @name Types and downcasts (a wrong type throws the frame's downcast TypeError)
  /// @{
  napi_valuetype type_of(napi_value value) const;
  bool is_undefined_or_null(napi_value value) const;
  bool is_array(napi_value value) const;
  /// True for a Buffer and, as Node has it, for any typed array or DataView.
  bool is_buffer(napi_value value) const;
  bool strict_equals(napi_value a, napi_value b) const;
  Js<double> to_number(napi_value value) const;
  /// The string's UTF-8 bytes.
  Js<std::string> to_string(napi_value value) const;
  Js<bool> to_bool(napi_value value) const;
  /// Any object (Arrays included; not null, not a function).
  Js<napi_value> to_object(napi_value value) const;
  Js<napi_value> to_array(napi_value value) const;
  Js<napi_value> to_function(napi_value value) const;
  /// The bytes of a Buffer (or typed array, DataView). Valid only until JavaScript runs again:
  /// JavaScript may detach the memory between two calls, so copy or re-read.
  Js<std::span<std::uint8_t>> to_buffer(napi_value value) const;
  /// @}

  /// @name Properties and elements (getters and setters may throw)
  /// @{
  Js<napi_value> get(napi_value object, const char* name) const;
  Js<double> get_number(napi_value object, const char* name) const;
  Js<std::string> get_string(napi_value object, const char* name) const;
  Js<bool> get_bool(napi_value object, const char* name) const;
  Js<napi_value> get_object(napi_value object, const char* name) const;
  Js<napi_value> get_array(napi_value object, const char* name) const;
  Js<napi_value> get_function(napi_value object, const char* name) const;
  Js<std::span<std::uint8_t>> get_buffer(napi_value object, const char* name) const;
  Js<bool> has(napi_value object, const char* name) const;
  Js<void> set(napi_value object, const char* name, napi_value value) const;
  /// The length of an Array (the value must be one).
  std::uint32_t array_length(napi_value array) const;
  Js<napi_value> get_element(napi_value array, std::uint32_t index) const;
  Js<void> set_element(napi_value array, std::uint32_t index, napi_value value) const;
  /// @}

  /// @name Calling JavaScript: `this` is undefined; a throw leaves the exception pending.
  /// @{
  Js<napi_value> call(napi_value function, std::span<const napi_value> args) const;
  Js<napi_value> call(napi_value function, std::initializer_list<napi_value> args) const {
    return call(function, std::span<const napi_value>(args.begin(), args.size()));
  }
  /// @}

  /// The environment's libuv loop, the main run loop of the JavaScript thread. Its symbols come
  /// from the host: include <uv.h> from Node's headers and never link libuv.
  uv_loop_s* uv_loop() const;

private:
  napi_env env_;
};

} // namespace addon_frame

/// Declares `name` as the result of `expr` (a `Js<T>`) and returns `pending` from the enclosing
/// function when it holds none: `ZOL_JS_TRY(path, cx.arg_string(0));` then use `*path`.
#define ZOL_JS_TRY(name, expr)                                                                     \
  auto name = (expr);                                                                              \
  if (!name)                                                                                       \
  return ::addon_frame::pending
