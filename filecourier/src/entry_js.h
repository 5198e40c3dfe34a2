// Transfer entries in their JavaScript object form, and the JavaScript `checkNewName`.
#pragma once

#include "addon_frame/call_context.h"
#include "entry.h"

#include <vector>

namespace filecourier {

/// Reads an Array of entry objects ("path", "isDirectory", "size", "modified", "executable");
/// the first fault throws and no partial list is returned.
addon_frame::Js<std::vector<TransferEntry>> entries_from_js(addon_frame::Env env, napi_value array);

/// The written form: "path", "isDirectory", "size", "modified" (null when unknown) and
/// "executable" only when true.
addon_frame::Js<napi_value> entry_to_js(addon_frame::Env env, const TransferEntry& entry);

/// checkNewName(name): undefined when the name may be given to an item, else throws an Error
/// with "kind" "invalidPath". Needs no instance.
addon_frame::Js<napi_value> check_new_name_js(addon_frame::CallContext& cx);

} // namespace filecourier
