// The JavaScript side of sends: beginSend, sendRequest, sendRoom and abortSend, which only read
// their arguments and queue a request, and the arms of the main worker that run those requests on
// the worker's `SendSessions`.
#pragma once

#include "addon_frame/call_context.h"
#include "macos/queue.h"

namespace filecourier {

/// beginSend(transferId, entries, handles, onData, onError).
addon_frame::Js<napi_value> begin_send_js(addon_frame::CallContext& cx);
/// sendRequest(transferId, requestId, fileIndex, offset, length).
addon_frame::Js<napi_value> send_request_js(addon_frame::CallContext& cx);
/// sendRoom(transferId): the host has room for one more answer.
addon_frame::Js<napi_value> send_room_js(addon_frame::CallContext& cx);
/// abortSend(transferId).
addon_frame::Js<napi_value> abort_send_js(addon_frame::CallContext& cx);

void handle_begin_send(WorkerState& state, BeginSend&& request);
void handle_send_request(WorkerState& state, SendRequest&& request);
void handle_send_room(WorkerState& state, SendRoom&& request);
void handle_abort_send(WorkerState& state, AbortSend&& request);

} // namespace filecourier
