// Reading a call's arguments by position, with the frame's TypeErrors.
#include "addon_frame/call_context.h"

namespace addon_frame {

CallContext::CallContext(napi_env env, napi_callback_info info) : Env(env) {
  std::size_t count = inline_args;
  ZOL_NAPI(napi_get_cb_info, env, info, &count, inline_.data(), &this_, &data_);
  count_ = count;
  if (count > inline_args) {
    more_.resize(count);
    ZOL_NAPI(napi_get_cb_info, env, info, &count, more_.data(), nullptr, nullptr);
  }
}

napi_value CallContext::at(std::size_t index) const {
  return count_ > inline_args ? more_[index] : inline_[index];
}

Js<napi_value> CallContext::arg(std::size_t index) const {
  if (index >= count_)
    return throw_type_error("not enough arguments");
  return at(index);
}

Js<double> CallContext::arg_number(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_number(v); });
}

Js<std::string> CallContext::arg_string(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_string(v); });
}

Js<bool> CallContext::arg_bool(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_bool(v); });
}

Js<napi_value> CallContext::arg_object(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_object(v); });
}

Js<napi_value> CallContext::arg_array(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_array(v); });
}

Js<napi_value> CallContext::arg_function(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_function(v); });
}

Js<std::span<std::uint8_t>> CallContext::arg_buffer(std::size_t index) const {
  return arg(index).and_then([this](napi_value v) { return to_buffer(v); });
}

} // namespace addon_frame
