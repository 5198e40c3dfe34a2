// Background tasks as Node-API async work: executed on the host's worker pool, completed (and
// their promise settled) on the JavaScript thread.
#include "addon_frame/background_task.h"

namespace addon_frame {

namespace {

struct Task {
  std::unique_ptr<BackgroundJob> job;
  PromiseSettler settler;
  napi_async_work work = nullptr;
};

void execute(napi_env, void* data) { static_cast<Task*>(data)->job->execute(); }

void complete(napi_env env, napi_status status, void* data) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  ZOL_NAPI(napi_delete_async_work, env, task->work);
  if (status != napi_ok)
    return; // cancelled: the settler goes unsettled, and its promise rejects
  Env js(env);
  try {
    std::move(task->settler).settle_now(js, task->job->complete(js));
  } catch (const JsUnwind&) {
    // The settle step stopped early: its settler, still unsettled, rejects the promise.
  }
}

} // namespace

void BackgroundTask::start_job(Env env, PromiseSettler settler,
                               std::unique_ptr<BackgroundJob> job) {
  auto task = std::make_unique<Task>(Task{std::move(job), std::move(settler)});
  ZOL_NAPI(napi_create_async_work, env.raw(), nullptr, env.string("zol background task"), execute,
           complete, task.get(), &task->work);
  ZOL_NAPI(napi_queue_async_work, env.raw(), task->work);
  task.release(); // freed in `complete`
}

} // namespace addon_frame
