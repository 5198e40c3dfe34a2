// The window's state: the one window and where its events go, from `open` to `close`. Only the
// process's main thread (the AppKit main thread, the host's JavaScript thread) ever sees it: on
// any other thread there is no window. Everything here runs on that thread; the slot's lock is
// never contended and, being recursive, lets the window's callbacks, which come while a function
// already holds it, look at the state as well.
#pragma once

#include "addon_frame/instance_slot.h"
#include "addon_frame/js_callback_ref.h"
#include "addon_frame/js_channel.h"
#include "event.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace folderpane {

namespace macos {
class Window;
}

/// Where events go: the callback of `open`, shared with the events still queued, and the channel
/// that keeps the host alive while the window is open.
struct Sink {
  std::shared_ptr<addon_frame::JsCallbackRef> callback;
  addon_frame::JsChannel channel;
};

/// The open window.
class Pane {
public:
  Pane(Sink sink, std::unique_ptr<macos::Window> window);
  Pane(Pane&&) noexcept;
  Pane& operator=(Pane&&) = delete;
  /// `close`: the sink goes first, so that whatever taking the window down produces is
  /// dropped; then the window.
  ~Pane();

  macos::Window& window() const { return *window_; }
  const std::optional<Sink>& sink() const { return sink_; }

private:
  std::optional<Sink> sink_;
  std::unique_ptr<macos::Window> window_;
};

/// Torn down once the lock is let go: taking the window down calls back into the window's
/// delegate, which looks at the state.
using PaneSlot =
    addon_frame::InstanceSlot<Pane, std::recursive_mutex, addon_frame::EndsAt::after_unlock>;

/// Runs `body(pane)` when this thread has an open window; false when it has none.
template <class F> bool with_pane(F&& body);

/// Hands `event` to the callback of the open window in a later turn of the event loop; dropped
/// when no window is open or the host is closing the channel.
void emit(Event event);

bool on_main_thread();

template <class F> bool with_pane(F&& body) {
  if (!on_main_thread())
    return false;
  PaneSlot::Running running = PaneSlot::running();
  if (!running)
    return false;
  std::forward<F>(body)(*running);
  return true;
}

} // namespace folderpane
