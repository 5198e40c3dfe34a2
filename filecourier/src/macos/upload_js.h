// The JavaScript side of uploads: checkUpload, beginUpload, writeFileChunk, keepUpload and
// abortUpload, which only read their arguments and queue a request, and the arms of the main
// worker that run those requests on the worker's `UploadSessions`.
#pragma once

#include "addon_frame/call_context.h"
#include "macos/queue.h"

namespace filecourier {

/// checkUpload(destination, entries) → Promise, resolved when the group may be uploaded there.
addon_frame::Js<napi_value> check_upload_js(addon_frame::CallContext& cx);
/// beginUpload(uploadId, destination, entries, onAccepted, onRejected, onRequest, onComplete).
addon_frame::Js<napi_value> begin_upload_js(addon_frame::CallContext& cx);
/// writeFileChunk(uploadId, requestNumber, fileIndex, offset, data, digest?) → Promise.
addon_frame::Js<napi_value> write_file_chunk_js(addon_frame::CallContext& cx);
/// keepUpload(uploadId): a finished upload's items stay.
addon_frame::Js<napi_value> keep_upload_js(addon_frame::CallContext& cx);
/// abortUpload(uploadId): a running or finished upload's items are removed.
addon_frame::Js<napi_value> abort_upload_js(addon_frame::CallContext& cx);

void handle_begin_upload(WorkerState& state, BeginUpload&& request);
void handle_write_file_chunk(WorkerState& state, WriteFileChunk&& request);
void handle_check_upload(WorkerState& state, CheckUpload&& request);
void handle_keep_upload(WorkerState& state, KeepUpload&& request);
void handle_abort_upload(WorkerState& state, AbortUpload&& request);

} // namespace filecourier
