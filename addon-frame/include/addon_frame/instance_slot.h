// InstanceSlot: an add-on's one running instance (its workers, its connection, its device), from
// the `start` of one environment to a `stop` from any, with the environment that started it.
//
// The lifetime rule, the same for every add-on:
// - The slot is never destroyed, not even at process exit: threads the add-on has detached (a
//   worker draining its queue, a reader not joined yet) may still take its lock or look at it
//   while the C library runs the static destructors. So the slot lives in storage whose
//   destructor never runs, never behind a bare `new`.
// - The instance ends only by `stop`, or when the environment that started it is torn down (a
//   Worker that ends or is terminated, the host whose loop has run out): its teardown hook stops
//   it as `stop` would, so that no thread of the add-on works on for an environment that has
//   gone. The teardown of any other environment leaves it running, and a host that ends by
//   `process.exit`, which tears down no environment, leaves it as it is.
// - Ending is destroying: the instance's destructor is its stop (flags raised, threads joined,
//   connections closed), and a moved-from instance's destructor does nothing.
//
// An add-on says what its instance is, which mutex guards it and where it ends:
//
//   // Ending joins the reader, which takes the lock itself.
//   using InterceptionSlot = addon_frame::InstanceSlot<Interception, std::shared_mutex,
//                                                      addon_frame::EndsAt::after_unlock>;
//
//   InterceptionSlot::start(cx, [&]() -> Js<Interception> { ... }); // "already running" first
//   if (auto running = InterceptionSlot::running()) running->...;   // under the lock
//   InterceptionSlot::stop();
#pragma once

#include "addon_frame/addon_env_data.h"
#include "platform/system/never_destroyed.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace addon_frame {

/// Where the instance's destructor runs when `stop` or the teardown hook ends it.
enum class EndsAt {
  /// Under the slot's lock: no call, and no `start` of another environment, comes between.
  under_lock,
  /// Once the lock is let go, the instance having been taken out under it: for an end that waits
  /// for a thread which itself takes the lock (a reader that is joined).
  after_unlock,
};

/// The slot of an add-on's one instance of `T`, guarded by a `Mutex`: with std::shared_mutex the
/// add-on's calls share the lock and only `start` and the stops take it alone; with std::mutex
/// every holder takes it alone, so calls run one at a time.
template <class T, class Mutex, EndsAt ends_at> class InstanceSlot {
  struct State {
    Mutex lock;
    std::optional<T> instance;
    napi_env started_by = nullptr; ///< the environment whose `start` made `instance`
  };

  static State& state() {
    static platform::NeverDestroyed<State> slot;
    return slot.value;
  }

public:
  InstanceSlot() = delete;

  /// The instance under the slot's lock, held as long as this value lives; empty when stopped.
  class Running {
  public:
    T* operator->() const { return instance_; }
    T& operator*() const { return *instance_; }
    explicit operator bool() const { return instance_ != nullptr; }
    /// True when `env` is the environment whose `start` made the instance.
    bool started_by(Env env) const { return instance_ != nullptr && started_by_ == env.raw(); }

  private:
    friend class InstanceSlot;
    using Lock = std::conditional_t<std::is_same_v<Mutex, std::shared_mutex>,
                                    std::shared_lock<Mutex>, std::unique_lock<Mutex>>;
    explicit Running(State& slot) : lock_(slot.lock) {
      if (slot.instance)
        instance_ = &*slot.instance;
      started_by_ = slot.started_by;
    }
    Lock lock_;
    T* instance_ = nullptr; // the slot's own, valid while `lock_` is held
    napi_env started_by_ = nullptr;
  };

  /// Takes the lock and gives the instance, if one runs.
  static Running running() { return Running(state()); }

  /// Under the lock taken alone: throws "already running" while an instance exists; otherwise
  /// makes one with `make()` (a `T` or a `Js<T>`, `pending` when it has thrown), records `env`
  /// as the environment that started it and registers the teardown hook there.
  template <class Make> static Js<napi_value> start(Env env, Make make) {
    State& slot = state();
    std::unique_lock guard(slot.lock);
    if (slot.instance)
      return env.throw_error("already running");
    Js<T> made = make();
    if (!made)
      return pending;
    slot.instance.emplace(std::move(*made));
    slot.started_by = env.raw();
    AddonEnvData::of(env).at_teardown(stop_with_environment);
    return env.undefined();
  }

  /// Ends the instance, whichever environment started it; does nothing while stopped.
  static void stop() { end_if_started_by(nullptr); }

private:
  // The teardown hook: the environment that goes takes its own instance with it.
  static void stop_with_environment(Env env) { end_if_started_by(env.raw()); }

  // Ends the instance when `env` started it, or whoever did when `env` is none.
  static void end_if_started_by(napi_env env) {
    State& slot = state();
    std::optional<T> ending;
    {
      std::unique_lock guard(slot.lock);
      if (!slot.instance || (env != nullptr && slot.started_by != env))
        return;
      if constexpr (ends_at == EndsAt::after_unlock)
        ending.emplace(std::move(*slot.instance));
      slot.instance.reset();
      slot.started_by = nullptr;
    }
    // An instance taken out goes here, with `ending`, the lock let go.
  }
};

} // namespace addon_frame
