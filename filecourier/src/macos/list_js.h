// The JavaScript side of listings: `listDirectory`, `cancelListDirectory`, and the listing
// worker's arm that runs a listing and hands its pages to `onPage(requestId, items, last)`.
#pragma once

#include "addon_frame/call_context.h"
#include "macos/queue.h"

namespace filecourier {

/// listDirectory(requestId, handle, onPage, onError); a null handle lists the roots.
addon_frame::Js<napi_value> list_directory_js(addon_frame::CallContext& cx);
/// cancelListDirectory(requestId).
addon_frame::Js<napi_value> cancel_list_directory_js(addon_frame::CallContext& cx);

/// The listing worker's arm for one listing.
void handle_list_directory(WorkerState& state, ListDirectory&& request);

} // namespace filecourier
