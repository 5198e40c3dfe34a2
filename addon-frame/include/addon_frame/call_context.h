// One call of an add-on function from JavaScript: its arguments by position, `this`, and the
// environment's helpers (CallContext is an Env).
#pragma once

#include "addon_frame/env.h"

#include <array>
#include <cstddef>
#include <vector>

namespace addon_frame {

/// The arguments of one call. A position at or beyond the number passed throws TypeError
/// "not enough arguments"; a value of the wrong type throws "failed to downcast any to {}".
/// Arguments beyond those read are ignored.
class CallContext : public Env {
public:
  CallContext(napi_env env, napi_callback_info info);
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  std::size_t arg_count() const { return count_; }
  napi_value this_value() const { return this_; }
  /// The data given when the function was created (the frame's own for registered functions).
  void* data() const { return data_; }

  /// The argument at `index`, of any type.
  Js<napi_value> arg(std::size_t index) const;
  Js<double> arg_number(std::size_t index) const;
  Js<std::string> arg_string(std::size_t index) const;
  Js<bool> arg_bool(std::size_t index) const;
  Js<napi_value> arg_object(std::size_t index) const;
  Js<napi_value> arg_array(std::size_t index) const;
  Js<napi_value> arg_function(std::size_t index) const;
  /// The bytes of a Buffer argument (see `Env::to_buffer` for how long they stay valid).
  Js<std::span<std::uint8_t>> arg_buffer(std::size_t index) const;

private:
  static constexpr std::size_t inline_args = 8;
  std::size_t count_ = 0;
  std::array<napi_value, inline_args> inline_{};
  std::vector<napi_value> more_;
  napi_value this_ = nullptr;
  void* data_ = nullptr;
  napi_value at(std::size_t index) const;
};

} // namespace addon_frame
