// How results reach JavaScript from the engine's threads: always through the add-on's JsChannel,
// and, from a worker, never once its instance has stopped (see stopping.h). A `Failure` becomes an
// Error with the failure's message and a "kind" property.
#pragma once

#include "addon_frame/js_channel.h"
#include "addon_frame/promise_settler.h"
#include "failure.h"
#include "stopping.h"

#include <tl/expected.hpp>
#include <utility>

namespace filecourier {

/// An Error with the failure's message and "kind" set to the kind's string (not thrown).
addon_frame::Js<napi_value> failure_error(addon_frame::Env env, const Failure& failure);

/// Queues the settle step unless `stopped`; otherwise drops the settler unsettled, which rejects
/// its promise under the frame's rule for dropped settlers.
template <class Step>
void settle_if_running(addon_frame::PromiseSettler settler, const addon_frame::JsChannel& channel,
                       Step step) {
  if (stopped())
    return;
  // The settler queues through its environment's channel; the handle, held until the step has
  // run, keeps the event loop alive till then.
  std::move(settler).settle([keep_alive = channel, step = std::move(step)](
                                addon_frame::Env env) mutable { return step(env); });
}

/// Resolves with undefined, or rejects with the failure's Error; nothing when `stopped`.
void settle(const addon_frame::JsChannel& channel, addon_frame::PromiseSettler settler,
            tl::expected<void, Failure> outcome);

/// Rejects with a plain Error (no "kind"), in a later turn: "not running" and the like.
void reject_plain(addon_frame::PromiseSettler settler, const addon_frame::JsChannel& channel,
                  std::string message);

} // namespace filecourier
