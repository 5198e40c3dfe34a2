// BackgroundTask: a closure run on the host's worker pool as Node-API async work, whose result
// goes to a settle step on the JavaScript thread that settles a promise.
#pragma once

#include "addon_frame/promise_settler.h"

#include <memory>
#include <optional>
#include <utility>

namespace addon_frame {

/// The two halves of a background task, for `BackgroundTask::start`.
class BackgroundJob {
public:
  virtual ~BackgroundJob() = default;
  /// On a worker-pool thread: never touches JavaScript.
  virtual void execute() = 0;
  /// On the JavaScript thread afterwards: the settle step.
  virtual Js<napi_value> complete(Env env) = 0;
};

class BackgroundTask {
public:
  /// Runs `work()` on the worker pool, then `step(env, result)` on the JavaScript thread, whose
  /// value resolves `settler`'s promise (a `pending` result rejects it with the thrown value).
  /// Should the host cancel the work, the settler is dropped unsettled (its promise rejects).
  template <class Work, class Step>
  static void start(Env env, PromiseSettler settler, Work work, Step step) {
    using Result = decltype(work());
    struct Job final : BackgroundJob {
      Job(Work w, Step s) : work(std::move(w)), step(std::move(s)) {}
      void execute() override { result.emplace(work()); }
      Js<napi_value> complete(Env env) override { return step(env, std::move(*result)); }
      Work work;
      Step step;
      std::optional<Result> result;
    };
    start_job(env, std::move(settler), std::make_unique<Job>(std::move(work), std::move(step)));
  }

  /// The same with a job object of one's own.
  static void start_job(Env env, PromiseSettler settler, std::unique_ptr<BackgroundJob> job);
};

} // namespace addon_frame
