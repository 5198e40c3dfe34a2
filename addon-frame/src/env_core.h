// The heart of AddonEnvData: one environment's two thread-safe functions (the JsChannel queue and
// the ReleaseQueue), its JavaScript thread, the count of live channel handles, and whether the
// environment still lives. Shared by every handle, reference and settler taken from it, so that
// one outliving the environment (dropped at process exit, say) finds it gone and does nothing:
// Node frees references and promises with the environment itself.
#pragma once

#include "addon_frame/js_channel.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace addon_frame {

class EnvCore : public std::enable_shared_from_this<EnvCore> {
public:
  explicit EnvCore(napi_env env);
  EnvCore(const EnvCore&) = delete;
  EnvCore& operator=(const EnvCore&) = delete;

  /// Creates both thread-safe functions (JavaScript thread, once, right after construction).
  void open();
  /// The environment is going: nothing more is queued; what is queued is dropped unrun.
  void close();
  /// Adds a teardown hook (JavaScript thread); see AddonEnvData::at_teardown.
  void at_teardown(void (*hook)(Env env));

  napi_env env() const { return env_; }
  bool on_js_thread() const;

  /// Queues a channel closure from any thread; false (closure dropped) once closing.
  bool queue_channel(std::unique_ptr<Closure> closure, ExceptionPolicy policy);
  /// Queues a release step from any thread; false (step dropped) once closing.
  bool queue_release(std::unique_ptr<Closure> step);

  /// Channel handles: acquired on the JavaScript thread, copied and dropped on any thread.
  void handle_acquired();
  void handle_copied();
  void handle_dropped();

private:
  static void channel_call(napi_env env, napi_value, void* context, void* data);
  static void release_call(napi_env env, napi_value, void* context, void* data);
  static void finalized(napi_env env, void* data, void* hint);
  static void cleanup(void* core);
  napi_threadsafe_function make_queue(const char* name, napi_threadsafe_function_call_js call);
  bool queue(napi_threadsafe_function target, void* data);
  void sync_ref();

  napi_env env_;
  std::thread::id js_thread_;
  // Set once at teardown, after which no call reaches the thread-safe functions (Node frees them
  // soon after); `callers_` counts calls under way, which `close` waits out.
  std::atomic<bool> alive_{true};
  std::atomic<int> callers_{0};
  napi_threadsafe_function channel_ = nullptr; // both set once by `open`
  napi_threadsafe_function release_ = nullptr;
  std::atomic<std::size_t> handles_{0};
  bool channel_reffed_ = true;                // JavaScript thread only
  std::vector<void (*)(Env)> teardown_hooks_; // JavaScript thread only
};

} // namespace addon_frame
