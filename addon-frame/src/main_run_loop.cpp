// The main run loop closes in an asynchronous clean-up hook: its libuv handles are gone only
// once their close callbacks have run in a later turn of the loop, and Node turns the loop of an
// ending environment until the hook says it is done (a Worker's loop must have no handle left
// when Node closes it).
#include "addon_frame/main_run_loop.h"

#include "addon_frame/addon_env_data.h"
#include "addon_frame/node_api_table.h"

#include <utility>

namespace addon_frame {

namespace {

// What the clean-up hook owns: the loop, for as long as its handles are closing, whatever else
// of the environment goes meanwhile.
struct Closing {
  std::shared_ptr<platform::cf::MainRunLoop> loop;
};

void close_with_environment(napi_async_cleanup_hook_handle hook, void* data) {
  std::unique_ptr<Closing> closing(static_cast<Closing*>(data));
  auto loop = std::move(closing->loop);
  closing.reset();
  // The loop goes with the last reference this callback holds, unless a thread still has one.
  loop->close([hook, loop] { ZOL_NAPI(napi_remove_async_cleanup_hook, hook); });
}

} // namespace

Js<std::shared_ptr<platform::cf::MainRunLoop>> main_run_loop(Env env) {
  AddonEnvData& data = AddonEnvData::of(env);
  if (data.main_run_loop)
    return data.main_run_loop;
  if (node_api().napi_add_async_cleanup_hook == nullptr)
    return env.throw_error("this host has no main run loop: it lacks Node-API 8");
  auto made = platform::cf::MainRunLoop::over_libuv(env.uv_loop());
  if (!made)
    return env.throw_error(made.error());
  auto closing = std::make_unique<Closing>(Closing{*made});
  napi_async_cleanup_hook_handle hook = nullptr;
  ZOL_NAPI(napi_add_async_cleanup_hook, env.raw(), close_with_environment, closing.get(), &hook);
  closing.release(); // the hook's, freed when it runs
  data.main_run_loop = std::move(*made);
  return data.main_run_loop;
}

} // namespace addon_frame
