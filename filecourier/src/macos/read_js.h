// describeFolder(handle): a promise of the folder's description, worked out on a short-lived
// thread of its own (at most 8 at once) rather than on a worker.
#pragma once

#include "addon_frame/call_context.h"

namespace filecourier {

addon_frame::Js<napi_value> describe_folder_js(addon_frame::CallContext& cx);

} // namespace filecourier
