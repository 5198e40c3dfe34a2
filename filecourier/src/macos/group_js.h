// The JavaScript side of group builds: `buildTransferGroup`, and the main worker's arm that walks
// the selection and hands the group to `onBuilt(entries, handles, skipped)` or its failure to
// `onError(kind, message)`. `cancelBuildTransferGroup` is the queue's cancel rule (queue.h).
#pragma once

#include "addon_frame/call_context.h"
#include "macos/queue.h"

namespace filecourier {

/// buildTransferGroup(buildId, handles, mode, onBuilt, onError); mode "posix" picks the POSIX
/// name rules, any other string the Windows ones.
addon_frame::Js<napi_value> build_transfer_group_js(addon_frame::CallContext& cx);

/// The main worker's arm for one group build.
void handle_build_transfer_group(WorkerState& state, BuildTransferGroup&& request);

} // namespace filecourier
