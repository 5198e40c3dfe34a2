// The functions whose work (sends, rename and the Trash) has not arrived in
// this build yet. Each reads and checks its arguments exactly as it will, answers as it will
// before `start`, and otherwise fails with "not available yet": a thrown Error, or for the
// promise functions a rejection in a later turn.
#pragma once

#include "addon_frame/call_context.h"

namespace filecourier {

inline constexpr const char* kNotAvailable = "not available yet";

addon_frame::Js<napi_value> rename_item_js(addon_frame::CallContext& cx);
addon_frame::Js<napi_value> delete_items_js(addon_frame::CallContext& cx);
addon_frame::Js<napi_value> begin_send_js(addon_frame::CallContext& cx);
addon_frame::Js<napi_value> send_request_js(addon_frame::CallContext& cx);
addon_frame::Js<napi_value> send_room_js(addon_frame::CallContext& cx);
addon_frame::Js<napi_value> abort_send_js(addon_frame::CallContext& cx);

} // namespace filecourier
