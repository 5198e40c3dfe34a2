// Per-environment data of an add-on: the shared JsChannel queue and the ReleaseQueue, made on the
// first use of a JsChannel, JsCallbackRef or PromiseSettler in an environment (the main thread's
// or a worker_threads Worker's) and freed with that environment.
#pragma once

#include "addon_frame/env.h"

namespace platform::cf {
class MainRunLoop;
}

#include <memory>
#include <utility>

namespace addon_frame {

class EnvCore; // the environment's queues and liveness; shared by every handle taken from it

/// A native closure that runs once on a JavaScript thread, or is dropped unrun.
class Closure {
public:
  virtual ~Closure() = default;
  virtual void run(Env env) = 0;
};

/// Boxes any callable `void(Env)` (move-only ones included) as a Closure.
template <class F> std::unique_ptr<Closure> make_closure(F body) {
  struct Box final : Closure {
    explicit Box(F f) : body(std::move(f)) {}
    void run(Env env) override { body(env); }
    F body;
  };
  return std::make_unique<Box>(std::move(body));
}

/// The per-environment data. Everything in it is reached through the handles below; add-ons
/// rarely touch it directly.
class AddonEnvData {
public:
  /// The data of `env`, made on first use (JavaScript thread only).
  static AddonEnvData& of(Env env);

  /// True on the JavaScript thread of this environment while it lives.
  bool on_js_thread() const;

  const std::shared_ptr<EnvCore>& core() const { return core_; }

  /// Runs `hook` on this environment's JavaScript thread when the environment is torn down (a
  /// Worker that ends or is terminated, the host that exits), before its queues close. An
  /// InstanceSlot registers one in the environment that started its instance, to stop that
  /// instance with the environment, so that none of its threads goes on working for an
  /// environment that has gone. Registering a hook that is already registered here changes
  /// nothing.
  void at_teardown(void (*hook)(Env env));

  explicit AddonEnvData(std::shared_ptr<EnvCore> core) : core_(std::move(core)) {}

  /// The environment's main run loop once `main_run_loop` has made it (main_run_loop.h).
  std::shared_ptr<platform::cf::MainRunLoop> main_run_loop;

private:
  std::shared_ptr<EnvCore> core_;
};

} // namespace addon_frame
