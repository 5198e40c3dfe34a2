// A peer's file group: `setFileGroup` announces it, `writeFileGroup` writes a copy of it into a
// fresh "ZOL File Transfer" folder, pulling each file's bytes from the host in chunks of 65536
// through `requestChunk` and its one-shot `done`, with "progress" and "finished" events.
#pragma once

#include "addon_frame/call_context.h"

namespace pastebridge {

/// setFileGroup(descriptor, requestChunk).
addon_frame::Js<napi_value> set_file_group_js(addon_frame::CallContext& cx);
/// writeFileGroup(callback): the cancel function.
addon_frame::Js<napi_value> write_file_group_js(addon_frame::CallContext& cx);

} // namespace pastebridge
