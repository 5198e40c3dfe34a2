#include "macos/queue.h"

#include "js_args.h"
#include "macos/list_js.h"

namespace filecourier {

namespace {

struct InstanceSlot {
  std::shared_mutex lock;
  std::optional<Instance> instance;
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

addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx) {
  std::unique_lock guard(INSTANCE().lock);
  if (INSTANCE().instance)
    return cx.throw_error("already running");
  // Under the instance lock: no handle issued before this start is accepted from here on.
  replace_handle_key();
  INSTANCE().instance.emplace();
  return cx.undefined();
}

addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx) {
  std::optional<Instance> instance;
  {
    std::unique_lock guard(INSTANCE().lock);
    instance.swap(INSTANCE().instance);
  }
  if (!instance)
    return cx.undefined();
  instance->stop_flag()->store(true);
  {
    std::lock_guard guard(instance->cancels()->lock);
    for (auto& [key, flag] : instance->cancels()->flags)
      flag->store(true);
  }
  instance.reset(); // both queues close; the workers end by themselves
  return cx.undefined();
}

} // namespace filecourier
