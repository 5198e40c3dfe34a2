// JsChannel: the one ordered queue of native closures to an environment's JavaScript thread.
//
// Any thread may queue a closure; closures run one at a time, in the order queued, each in a
// later turn of the event loop. Each live handle keeps the event loop alive until it is dropped
// (on any thread). Once the host has begun closing the queue, `queue` returns false and the
// closure is dropped unrun; closures still queued at teardown are dropped unrun too. If a closure
// leaves an exception pending, the handle's ExceptionPolicy decides what becomes of it.
#pragma once

#include "addon_frame/addon_env_data.h"

#include <memory>
#include <utility>

namespace addon_frame {

/// What the frame does with an exception that a closure leaves pending.
enum class ExceptionPolicy {
  /// Clear it and reject a fresh, unhandled promise with an `Error` whose `cause` holds it.
  reject_unhandled,
  /// Leave it pending for the host (Node reports it as an uncaught N-API callback exception).
  leave_pending,
};

/// One handle of the environment's channel. Copying makes another handle; an empty (default or
/// moved-from) handle queues nothing.
class JsChannel {
public:
  JsChannel() = default;
  /// A new handle of `env`'s channel (JavaScript thread only).
  static JsChannel acquire(Env env, ExceptionPolicy policy = ExceptionPolicy::reject_unhandled);

  JsChannel(const JsChannel& other);
  JsChannel& operator=(const JsChannel& other);
  JsChannel(JsChannel&& other) noexcept;
  JsChannel& operator=(JsChannel&& other) noexcept;
  ~JsChannel();

  /// Queues `body` (a callable `void(Env)`, may be move-only) from any thread. False when the
  /// closure was dropped unrun because the channel is closing (or this handle is empty).
  template <class F> bool queue(F body) const {
    return queue_closure(make_closure(std::move(body)));
  }
  bool queue_closure(std::unique_ptr<Closure> closure) const;

  /// Drops this handle (it no longer keeps the loop alive).
  void reset();
  explicit operator bool() const { return core_ != nullptr; }

private:
  JsChannel(std::shared_ptr<EnvCore> core, ExceptionPolicy policy);
  std::shared_ptr<EnvCore> core_;
  ExceptionPolicy policy_ = ExceptionPolicy::reject_unhandled;
};

} // namespace addon_frame
