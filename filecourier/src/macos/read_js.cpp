#include "macos/read_js.h"

#include "addon_frame/js_channel.h"
#include "addon_frame/promise_settler.h"
#include "deliver.h"
#include "js_args.h"
#include "macos/queue.h"
#include "macos/read.h"
#include "platform/system/thread_name.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace filecourier {

using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

constexpr int kMaxDescribeThreads = 8;

// The count of description threads alive (describe_threads::RUNNING).
std::atomic<int> RUNNING{0};

// One taken slot of the count, given back on every way out, however the thread ends.
class DescribeSlot {
public:
  static std::optional<DescribeSlot> take() {
    int now = RUNNING.load();
    while (now < kMaxDescribeThreads)
      if (RUNNING.compare_exchange_weak(now, now + 1))
        return DescribeSlot();
    return std::nullopt;
  }
  DescribeSlot(DescribeSlot&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  DescribeSlot& operator=(DescribeSlot&&) = delete;
  ~DescribeSlot() {
    if (held_)
      RUNNING.fetch_sub(1);
  }

private:
  DescribeSlot() = default;
  bool held_ = true;
};

Js<napi_value> description_to_js(Env env, const FolderDescription& d) {
  napi_value object = env.object();
  if (!env.set(object, "name", env.string(d.name)) ||
      !env.set(object, "location", env.string(d.location)))
    return pending;
  if (d.lands_in && !env.set(object, "landsIn", env.string(*d.lands_in)))
    return pending;
  if (d.really_at && !env.set(object, "reallyAt", env.string(*d.really_at)))
    return pending;
  return object;
}

void handle_describe_folder(Handle handle, addon_frame::PromiseSettler settler,
                            addon_frame::JsChannel channel, DescribeSlot slot) {
  platform::set_thread_name("file browser describe");
  tl::expected<FolderDescription, std::string> described = describe(handle);
  // Not a worker: this thread holds no stop flag, so it settles also after stop.
  if (!described)
    reject_plain(std::move(settler), channel, std::move(described.error()));
  else
    std::move(settler).settle([keep_alive = channel, d = std::move(*described)](Env env) {
      return description_to_js(env, d);
    });
  channel.reset();
  (void)slot; // lowered as the thread's state goes
}

} // namespace

Js<napi_value> describe_folder_js(addon_frame::CallContext& cx) {
  ZOL_JS_TRY(handle, handle_arg(cx, 0));
  napi_value promise = nullptr;
  addon_frame::PromiseSettler settler = addon_frame::PromiseSettler::create(cx, &promise);
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);
  if (!EngineSlot::running()) {
    reject_plain(std::move(settler), channel, "not running");
    return promise;
  }
  std::optional<DescribeSlot> slot = DescribeSlot::take();
  if (!slot) {
    reject_plain(std::move(settler), channel, "too many folders are still being described");
    return promise;
  }
  try {
    std::thread(handle_describe_folder, std::move(*handle), std::move(settler), std::move(channel),
                std::move(*slot))
        .detach();
  } catch (const std::system_error&) {
    // The slot is given back and the dropped settler rejects the promise.
  }
  return promise;
}

} // namespace filecourier
