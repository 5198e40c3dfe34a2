// The per-environment queues. Each queued closure travels as the data of one call of a Node-API
// thread-safe function with an unbounded queue, so closures keep their order and each runs in a
// later turn of the loop. When the environment goes, Node hands every item still queued back
// with no environment: the item is then dropped unrun.
#include "env_core.h"

#include <algorithm>
#include <cstdint>

namespace addon_frame {

namespace {

// The text of the Error that carries a closure's uncaught exception as its `cause`.
constexpr std::string_view uncaught_message = "uncaught exception in a queued native callback";

// Clears the pending exception and rejects a fresh promise that nobody handles with an Error
// whose `cause` is that exception: the host sees it as an unhandled rejection.
void reject_unhandled(Env env) {
  napi_value exception = env.take_exception();
  napi_value error = env.error(uncaught_message);
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  // Each step fails only when the environment is going, and then nobody is left to tell.
  if (ZOL_NAPI_LIVE(napi_set_named_property, env.raw(), error, "cause", exception) &&
      ZOL_NAPI_LIVE(napi_create_promise, env.raw(), &deferred, &promise))
    ZOL_NAPI_LIVE(napi_reject_deferred, env.raw(), deferred, error);
}

// False once the environment has stopped letting native code call into JavaScript (the host is
// exiting or a Worker is being terminated): Node may still hand over queued calls then.
bool can_run_js(napi_env env) {
  napi_value undefined = nullptr;
  bool same = false;
  return node_api().napi_get_undefined(env, &undefined) == napi_ok &&
         node_api().napi_strict_equals(env, undefined, undefined, &same) == napi_ok;
}

void free_env_data(napi_env, void* data, void*) {
  std::unique_ptr<AddonEnvData> owned(static_cast<AddonEnvData*>(data));
  owned->core()->close();
}

} // namespace

// A closure travels through the channel as the data pointer itself, its lowest bit (free, as
// closures are allocated aligned) telling the policy; no pointer at all means "bring the loop's
// ref up to date".
namespace {

constexpr std::uintptr_t leave_pending_tag = 1;

void* channel_data(std::unique_ptr<Closure>& closure, ExceptionPolicy policy) {
  auto bits = reinterpret_cast<std::uintptr_t>(closure.get());
  if (policy == ExceptionPolicy::leave_pending)
    bits |= leave_pending_tag;
  return reinterpret_cast<void*>(bits);
}

} // namespace

EnvCore::EnvCore(napi_env env) : env_(env), js_thread_(std::this_thread::get_id()) {}

napi_threadsafe_function EnvCore::make_queue(const char* name,
                                             napi_threadsafe_function_call_js call) {
  napi_value resource_name = Env(env_).string(name);
  auto owner = std::make_unique<std::shared_ptr<EnvCore>>(shared_from_this());
  napi_threadsafe_function queue = nullptr;
  ZOL_NAPI(napi_create_threadsafe_function, env_, nullptr, nullptr, resource_name, 0, 1,
           owner.get(), finalized, this, call, &queue);
  owner.release(); // now the thread-safe function's, freed in `finalized`
  ZOL_NAPI(napi_unref_threadsafe_function, env_, queue);
  return queue;
}

void EnvCore::open() {
  channel_ = make_queue("zol channel", channel_call);
  channel_reffed_ = false;
  release_ = make_queue("zol release queue", release_call);
  // Teardown begins with the clean-up hooks: from then on nothing more runs or is queued.
  ZOL_NAPI(napi_add_env_cleanup_hook, env_, cleanup, this);
}

// Node runs clean-up hooks in the reverse order of their registration, so this one runs before
// those of the two thread-safe functions made just before it: the add-ons' teardown hooks may
// still use both.
void EnvCore::cleanup(void* data) {
  auto* core = static_cast<EnvCore*>(data);
  std::vector<void (*)(Env)> hooks = std::move(core->teardown_hooks_);
  for (auto hook : hooks) {
    try {
      hook(Env(core->env_));
    } catch (const JsUnwind&) {
      // A Node-API call refused during teardown ends that hook's work, not the others'.
    }
  }
  core->close();
}

void EnvCore::at_teardown(void (*hook)(Env env)) {
  if (!alive_)
    return;
  if (std::find(teardown_hooks_.begin(), teardown_hooks_.end(), hook) == teardown_hooks_.end())
    teardown_hooks_.push_back(hook);
}

// On the JavaScript thread, while both thread-safe functions still exist.
void EnvCore::close() {
  alive_ = false;
  while (callers_ > 0)
    std::this_thread::yield(); // calls under way are non-blocking and end at once
}

bool EnvCore::on_js_thread() const { return alive_ && std::this_thread::get_id() == js_thread_; }

bool EnvCore::queue(napi_threadsafe_function target, void* data) {
  ++callers_;
  bool queued = false;
  if (alive_) {
    napi_status status =
        node_api().napi_call_threadsafe_function(target, data, napi_tsfn_nonblocking);
    if (status != napi_closing)
      check(status, "napi_call_threadsafe_function");
    queued = status == napi_ok;
  }
  --callers_;
  return queued;
}

bool EnvCore::queue_channel(std::unique_ptr<Closure> closure, ExceptionPolicy policy) {
  if (!queue(channel_, channel_data(closure, policy)))
    return false;    // dropped unrun, here
  closure.release(); // the thread-safe function's until channel_call
  return true;
}

bool EnvCore::queue_release(std::unique_ptr<Closure> step) {
  if (!queue(release_, step.get()))
    return false;
  step.release();
  return true;
}

// Node runs each call inside a handle scope of its own, so a closure's values go with it.
void EnvCore::channel_call(napi_env env, napi_value, void* context, void* data) {
  auto bits = reinterpret_cast<std::uintptr_t>(data);
  std::unique_ptr<Closure> closure(reinterpret_cast<Closure*>(bits & ~leave_pending_tag));
  auto* core = static_cast<EnvCore*>(context);
  if (env == nullptr || !core->alive_ || !can_run_js(env))
    return; // teardown: dropped unrun
  if (!closure) {
    core->sync_ref();
    return;
  }
  Env js(env);
  try {
    closure->run(js);
  } catch (const JsUnwind&) {
    // The closure stopped early; a pending exception, if any, is dealt with as after a return.
  }
  try {
    if ((bits & leave_pending_tag) == 0 && js.exception_pending())
      reject_unhandled(js);
  } catch (const JsUnwind&) {
  }
  closure.reset(); // what the closure held goes now, on the JavaScript thread
}

void EnvCore::release_call(napi_env env, napi_value, void* context, void* data) {
  std::unique_ptr<Closure> step(static_cast<Closure*>(data));
  if (env == nullptr || !static_cast<EnvCore*>(context)->alive_)
    return;
  try {
    step->run(Env(env));
  } catch (const JsUnwind&) {
  }
}

void EnvCore::finalized(napi_env, void* data, void*) {
  std::unique_ptr<std::shared_ptr<EnvCore>> owner(static_cast<std::shared_ptr<EnvCore>*>(data));
  (*owner)->close();
}

void EnvCore::handle_acquired() {
  ++handles_;
  sync_ref();
}

// A copy comes from a live handle, so the count was already above zero and the loop is held.
void EnvCore::handle_copied() { ++handles_; }

// Through the channel itself, also on the JavaScript thread, so that closures queued before the
// drop still hold the loop: a handle dropped by the very block that queued a closure must not let
// the host exit before the closure runs.
void EnvCore::handle_dropped() {
  if (handles_.fetch_sub(1) == 1)
    queue(channel_, nullptr);
}

// The channel's thread-safe function holds the loop while any handle lives (JavaScript thread).
void EnvCore::sync_ref() {
  if (!alive_)
    return;
  bool wanted = handles_ > 0;
  if (wanted == channel_reffed_)
    return;
  if (wanted)
    ZOL_NAPI(napi_ref_threadsafe_function, env_, channel_);
  else
    ZOL_NAPI(napi_unref_threadsafe_function, env_, channel_);
  channel_reffed_ = wanted;
}

AddonEnvData& AddonEnvData::of(Env env) {
  void* data = nullptr;
  ZOL_NAPI(napi_get_instance_data, env.raw(), &data);
  if (data != nullptr)
    return *static_cast<AddonEnvData*>(data);
  auto core = std::make_shared<EnvCore>(env.raw());
  core->open();
  auto owned = std::make_unique<AddonEnvData>(std::move(core));
  ZOL_NAPI(napi_set_instance_data, env.raw(), owned.get(), free_env_data, nullptr);
  return *owned.release(); // freed by free_env_data with the environment
}

bool AddonEnvData::on_js_thread() const { return core_->on_js_thread(); }

void AddonEnvData::at_teardown(void (*hook)(Env env)) { core_->at_teardown(hook); }

} // namespace addon_frame
