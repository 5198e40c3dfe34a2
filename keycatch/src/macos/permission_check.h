// `checkPermission`: the permission probe on a thread of its own, its answer given later through
// the environment's channel.
#pragma once

#include "addon_frame/addon_frame.h"

namespace keycatch {

/// `checkPermission(onResult)`: whether this process may open a keyboard, given once, later.
addon_frame::Js<napi_value> check_permission(addon_frame::CallContext& cx);

} // namespace keycatch
