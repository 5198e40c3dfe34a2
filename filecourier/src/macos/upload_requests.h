// The requests that uploads queue to the main worker, each owning what it carries.
#pragma once

#include "addon_frame/js_channel.h"
#include "addon_frame/promise_settler.h"
#include "entry.h"
#include "js_args.h"
#include "macos/handle.h"
#include "upload_session.h"

#include <cstdint>
#include <vector>

namespace filecourier {

struct BeginUpload {
  std::uint32_t upload_id;
  Handle destination;
  std::vector<TransferEntry> entries;
  SharedCallback on_accepted;
  SharedCallback on_rejected;
  SharedCallback on_request;
  SharedCallback on_complete;
  addon_frame::JsChannel channel;
};

struct WriteFileChunk {
  Chunk chunk;
  addon_frame::PromiseSettler settler;
  addon_frame::JsChannel channel;
};

struct CheckUpload {
  Handle destination;
  std::vector<TransferEntry> entries;
  addon_frame::PromiseSettler settler;
  addon_frame::JsChannel channel;
};

struct KeepUpload {
  std::uint32_t upload_id;
};

struct AbortUpload {
  std::uint32_t upload_id;
};

} // namespace filecourier
