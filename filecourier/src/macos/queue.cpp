#include "macos/queue.h"

#include "js_args.h"
#include "macos/list_js.h"

namespace filecourier {

namespace {

struct InstanceSlot {
  std::shared_mutex lock;
  std::optional<Instance> instance;
  napi_env started_by = nullptr; ///< the environment whose `start` made `instance`
};

InstanceSlot& INSTANCE() {
  static InstanceSlot slot;
  return slot;
}

template <class... Arms> struct Overloaded : Arms... {
  using Arms::operator()...;
};

} // namespace

void handle_request(WorkerState& state, Request&& request) {
  std::visit(Overloaded{[&](ListDirectory&& r) { handle_list_directory(state, std::move(r)); }},
             std::move(request));
}

Instance::Instance()
    : stop_(std::make_shared<std::atomic<bool>>(false)), cancels_(std::make_shared<CancelMap>()),
      listing_(EngineWorker::spawn(stop_, cancels_, handle_request)),
      main_(EngineWorker::spawn(stop_, cancels_, handle_request)) {}

tl::expected<void, std::string> Instance::send(Request request) {
  EngineWorker& worker = std::holds_alternative<ListDirectory>(request) ? listing_ : main_;
  if (!worker.send(std::move(request)))
    return tl::unexpected(std::string("the file browser's worker has stopped"));
  return {};
}

SharedFlag Instance::register_cancel(CancelKey key) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard guard(cancels_->lock);
  cancels_->flags[key] = flag;
  return flag;
}

void Instance::cancel(CancelKey key) {
  std::lock_guard guard(cancels_->lock);
  if (auto it = cancels_->flags.find(key); it != cancels_->flags.end())
    it->second->store(true);
}

RunningInstance::RunningInstance() : lock_(INSTANCE().lock) {
  if (INSTANCE().instance)
    instance_ = &*INSTANCE().instance;
}

addon_frame::Js<napi_value> cancel_request_js(addon_frame::CallContext& cx, CancelKey::Kind kind,
                                              std::string_view id_name) {
  addon_frame::Js<std::uint32_t> id = id_arg(cx, 0, id_name);
  if (!id)
    return addon_frame::pending;
  if (RunningInstance instance; instance)
    instance->cancel(CancelKey{kind, *id});
  return cx.undefined();
}

addon_frame::Js<napi_value> cancel_build_transfer_group_js(addon_frame::CallContext& cx) {
  return cancel_request_js(cx, CancelKey::Kind::Group, "build_id");
}

namespace {

// Raises every flag of a stopped instance; its queues close as it goes, and the workers end by
// themselves.
void end_instance(Instance instance) {
  instance.stop_flag()->store(true);
  std::lock_guard guard(instance.cancels()->lock);
  for (auto& [key, flag] : instance.cancels()->flags)
    flag->store(true);
}

// Takes the instance out when `from` is none, or only when `from` started it.
std::optional<Instance> take_instance(napi_env from) {
  std::unique_lock guard(INSTANCE().lock);
  std::optional<Instance> instance;
  if (from == nullptr || INSTANCE().started_by == from)
    instance.swap(INSTANCE().instance);
  return instance;
}

// An environment that goes while its instance runs stops it, as a `stop` would, so that no
// worker goes on working for an environment that has gone.
void stop_with_environment(addon_frame::Env env) {
  if (std::optional<Instance> instance = take_instance(env.raw()))
    end_instance(std::move(*instance));
}

} // namespace

addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx) {
  std::unique_lock guard(INSTANCE().lock);
  if (INSTANCE().instance)
    return cx.throw_error("already running");
  // Under the instance lock: no handle issued before this start is accepted from here on.
  replace_handle_key();
  INSTANCE().instance.emplace();
  INSTANCE().started_by = cx.raw();
  addon_frame::AddonEnvData::of(cx).at_teardown(stop_with_environment);
  return cx.undefined();
}

addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx) {
  if (std::optional<Instance> instance = take_instance(nullptr))
    end_instance(std::move(*instance));
  return cx.undefined();
}

} // namespace filecourier
