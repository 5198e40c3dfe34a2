// readFromFile(digest, index, position, length): a byte range of an entry of the local group,
// read on a short-lived thread of its own that holds the instance for its whole read.
#pragma once

#include "addon_frame/call_context.h"

namespace pastebridge {

addon_frame::Js<napi_value> read_from_file_js(addon_frame::CallContext& cx);

} // namespace pastebridge
