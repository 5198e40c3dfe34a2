#include "deliver.h"

namespace filecourier {

using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

Js<napi_value> failure_error(Env env, const Failure& failure) {
  napi_value error = env.error(failure.message);
  if (!env.set(error, "kind", env.string(as_str(failure.kind))))
    return pending;
  return error;
}

void settle(const addon_frame::JsChannel& channel, addon_frame::PromiseSettler settler,
            tl::expected<void, Failure> outcome) {
  settle_if_running(std::move(settler), channel,
                    [outcome = std::move(outcome)](Env env) -> Js<napi_value> {
                      if (outcome)
                        return env.undefined();
                      Js<napi_value> error = failure_error(env, outcome.error());
                      if (!error)
                        return pending;
                      return env.throw_value(*error);
                    });
}

void reject_plain(addon_frame::PromiseSettler settler, const addon_frame::JsChannel& channel,
                  std::string message) {
  std::move(settler).settle([keep_alive = channel, message = std::move(message)](
                                Env env) -> Js<napi_value> { return env.throw_error(message); });
}

} // namespace filecourier
