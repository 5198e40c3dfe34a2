// Reporting a failure to a listing's `onError(requestId, kind, message)`.
#pragma once

#include "addon_frame/js_channel.h"
#include "failure.h"
#include "macos/queue.h"

namespace filecourier {

/// Queues onError(id, kind, message) unless delivery is switched off (`stopped`).
void emit_error(const addon_frame::JsChannel& channel, const SharedCallback& on_error,
                std::uint32_t id, Failure failure);

} // namespace filecourier
