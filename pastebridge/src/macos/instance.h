// The running add-on, from `start` to `stop`: what the general pasteboard was last known to hold
// (`State`), the 0.1-second poll on the JavaScript thread's main run loop that reports local
// copies as "text" and "fileGroup" events, the peer group writes still running, and the temporary
// folders they made.
#pragma once

#include "addon_frame/call_context.h"
#include "addon_frame/instance_slot.h"
#include "addon_frame/js_callback_ref.h"
#include "addon_frame/js_channel.h"
#include "common/windows_defs.h"
#include "macos/file_group.h"
#include "macos/local_file.h"
#include "platform/appkit/pasteboard.h"
#include "platform/corefoundation/main_run_loop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pastebridge {

using SharedCallback = std::shared_ptr<addon_frame::JsCallbackRef>;

/// Files copied on this Mac.
struct LocalFiles {
  std::vector<platform::appkit::FileUrl> urls; ///< as read from the pasteboard, in order
  FileGroup group;
  std::optional<OpenFile> open_file; ///< the file `readFromFile` keeps open
};

/// The UTF-8 bytes of the text last seen on, or written to, the pasteboard.
struct Text {
  std::string bytes;
};

/// One entry of a peer's group.
struct OutgoingFile {
  windows_defs::Record record;
  std::uint32_t index; ///< its place in the descriptor, folders included
  SharedCallback request_chunk;
  addon_frame::JsChannel channel;
};

/// A peer's file group announced by `setFileGroup`.
struct OutgoingFileGroup {
  std::vector<OutgoingFile> files;
};

using State = std::variant<LocalFiles, Text, OutgoingFileGroup>;

/// What every step of one group write shares: its cancel flag and the channel through which it
/// requests chunks and reports. Cancelling raises the flag and lets the channel go, so a chunk
/// request that the host never answers no longer holds the host's loop.
class GroupLink {
public:
  explicit GroupLink(addon_frame::JsChannel channel) : channel_(std::move(channel)) {}
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  /// Queues `body` on the group's channel; false once cancelled or when the channel refuses.
  template <class F> bool queue(F body) {
    std::lock_guard guard(lock_);
    return !cancelled() && channel_.queue(std::move(body));
  }

private:
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;
  addon_frame::JsChannel channel_;
};

class Instance {
public:
  Instance(addon_frame::JsChannel channel, SharedCallback callback,
           std::shared_ptr<platform::appkit::Pasteboard> pasteboard);
  Instance(Instance&&) noexcept = default;
  /// The end of `stop`: cancels the group writes, invalidates the timer, clears the pasteboard
  /// while a peer's group is on it, drops the state and removes the temporary folders.
  ~Instance();

  /// Replaces the state (the old one goes: its open file closed, its entries dropped).
  void replace_state(State next) { state.emplace(std::move(next)); }
  /// Keeps `link` to cancel it at the end.
  void track(const std::shared_ptr<GroupLink>& link);

  std::vector<std::string> temp_dirs;
  std::optional<State> state;
  addon_frame::JsChannel channel;
  SharedCallback callback;
  std::shared_ptr<platform::appkit::Pasteboard> pasteboard;
  std::shared_ptr<platform::cf::MainLoopItem> timer;
  std::weak_ptr<platform::cf::MainRunLoop> loop;
  std::int64_t change_count = 0;
  /// Names this instance to its timer's block, which does nothing for any other.
  std::shared_ptr<int> poll_token = std::make_shared<int>();

private:
  std::vector<std::weak_ptr<GroupLink>> writes_;
};

/// The one instance. `readFromFile`'s reader threads hold the lock for their whole read, and the
/// end joins none of them, so it runs once the lock is let go.
using PasteSlot =
    addon_frame::InstanceSlot<Instance, std::mutex, addon_frame::EndsAt::after_unlock>;

/// start(callback).
addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx);
/// stop().
addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx);
/// setText(text).
addon_frame::Js<napi_value> set_text_js(addon_frame::CallContext& cx);

/// A number from JavaScript as an unsigned 64-bit count: the fraction cut off, NaN and negative
/// values 0, values of 2^64 or more 2^64 - 1.
std::uint64_t cut_to_u64(double value);

} // namespace pastebridge
