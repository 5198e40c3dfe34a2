// The requests that rename and the Trash queue to the main worker, each owning what it carries.
#pragma once

#include "addon_frame/js_channel.h"
#include "addon_frame/promise_settler.h"
#include "macos/handle.h"

#include <string>
#include <vector>

namespace filecourier {

struct RenameItem {
  Handle handle;
  std::string new_name;
  addon_frame::PromiseSettler settler;
  addon_frame::JsChannel channel;
};

struct DeleteItems {
  std::vector<Handle> handles; ///< in the caller's order
  addon_frame::PromiseSettler settler;
  addon_frame::JsChannel channel;
};

} // namespace filecourier
