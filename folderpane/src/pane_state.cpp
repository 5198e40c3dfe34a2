#include "pane_state.h"

#include "macos/window.h"
#include "platform/foundation/thread.h"

namespace folderpane {

Pane::Pane(Sink sink, std::unique_ptr<macos::Window> window)
    : sink_(std::move(sink)), window_(std::move(window)) {}

Pane::Pane(Pane&& other) noexcept
    : sink_(std::move(other.sink_)), window_(std::move(other.window_)) {
  other.sink_.reset();
}

Pane::~Pane() {
  sink_.reset();
  window_.reset();
}

bool on_main_thread() { return platform::foundation::is_main_thread(); }

void emit(Event event) {
  with_pane([&](Pane& pane) {
    const std::optional<Sink>& sink = pane.sink();
    if (!sink)
      return;
    // A refused closure (the host closing the channel) drops the event without a report.
    (void)sink->channel.queue(
        [callback = sink->callback, event = std::move(event)](addon_frame::Env env) {
          addon_frame::Js<napi_value> object = event_object(env, event);
          if (!object)
            return;
          // The result is ignored; a throw is the channel's to handle.
          (void)callback->call(env, {*object});
        });
  });
}

} // namespace folderpane
