// The JavaScript side of renaming and moving to the Trash: renameItem and deleteItems, which only
// read their arguments and queue a request, and the main worker's arms that run them.
#pragma once

#include "addon_frame/call_context.h"
#include "macos/queue.h"

namespace filecourier {

/// renameItem(handle, newName) → Promise.
addon_frame::Js<napi_value> rename_item_js(addon_frame::CallContext& cx);
/// deleteItems(handles) → Promise; a rejection carries `kind` and `moved`.
addon_frame::Js<napi_value> delete_items_js(addon_frame::CallContext& cx);

void handle_rename_item(WorkerState& state, RenameItem&& request);
void handle_delete_items(WorkerState& state, DeleteItems&& request);

} // namespace filecourier
