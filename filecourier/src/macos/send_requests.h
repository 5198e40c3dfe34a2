// The requests that sends queue to the main worker, each owning what it carries.
#pragma once

#include "addon_frame/js_channel.h"
#include "entry.h"
#include "js_args.h"
#include "macos/handle.h"

#include <cstdint>
#include <vector>

namespace filecourier {

struct BeginSend {
  std::uint32_t transfer_id;
  std::vector<TransferEntry> entries;
  std::vector<Handle> handles;
  SharedCallback on_data;
  SharedCallback on_error;
  addon_frame::JsChannel channel;
};

struct SendRequest {
  std::uint32_t transfer_id;
  std::uint32_t request_id;
  std::uint32_t file_index;
  std::uint64_t offset;
  std::uint64_t length;
};

struct SendRoom {
  std::uint32_t transfer_id;
};

struct AbortSend {
  std::uint32_t transfer_id;
};

} // namespace filecourier
