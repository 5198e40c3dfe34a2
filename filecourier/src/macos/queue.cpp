#include "macos/queue.h"

#include "js_args.h"
#include "macos/group_js.h"
#include "macos/items_js.h"
#include "macos/list_js.h"
#include "macos/send_js.h"
#include "macos/upload_js.h"

namespace filecourier {

namespace {

template <class... Arms> struct Overloaded : Arms... { using Arms::operator()...; };

} // namespace

void handle_request(WorkerState& state, Request&& request) {
  std::visit(
      Overloaded{[&](ListDirectory&& r) { handle_list_directory(state, std::move(r)); },
                 [&](BuildTransferGroup&& r) { handle_build_transfer_group(state, std::move(r)); },
                 [&](BeginUpload&& r) { handle_begin_upload(state, std::move(r)); },
                 [&](WriteFileChunk&& r) { handle_write_file_chunk(state, std::move(r)); },
                 [&](CheckUpload&& r) { handle_check_upload(state, std::move(r)); },
                 [&](KeepUpload&& r) { handle_keep_upload(state, std::move(r)); },
                 [&](RenameItem&& r) { handle_rename_item(state, std::move(r)); },
                 [&](DeleteItems&& r) { handle_delete_items(state, std::move(r)); },
                 [&](AbortUpload&& r) { handle_abort_upload(state, std::move(r)); },
                 [&](BeginSend&& r) { handle_begin_send(state, std::move(r)); },
                 [&](SendRequest&& r) { handle_send_request(state, std::move(r)); },
                 [&](SendRoom&& r) { handle_send_room(state, std::move(r)); },
                 [&](AbortSend&& r) { handle_abort_send(state, std::move(r)); }},
      std::move(request));
}

Instance::Instance()
    : stop_(std::make_shared<std::atomic<bool>>(false)), cancels_(std::make_shared<CancelMap>()),
      listing_(EngineWorker::spawn(stop_, cancels_, handle_request)),
      main_(EngineWorker::spawn(stop_, cancels_, handle_request)) {}

// The workers' queues close after this body, as the members go.
Instance::~Instance() {
  if (!stop_)
    return; // moved from
  stop_->store(true);
  std::lock_guard guard(cancels_->lock);
  for (auto& [key, flag] : cancels_->flags)
    flag->store(true);
}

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

addon_frame::Js<napi_value> send_or_throw(addon_frame::CallContext& cx, Request request) {
  EngineSlot::Running instance = EngineSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  if (auto sent = instance->send(std::move(request)); !sent)
    return cx.throw_error(sent.error());
  return cx.undefined();
}

addon_frame::Js<napi_value> cancel_request_js(addon_frame::CallContext& cx, CancelKey::Kind kind,
                                              std::string_view id_name) {
  ZOL_JS_TRY(id, id_arg(cx, 0, id_name));
  if (EngineSlot::Running instance = EngineSlot::running())
    instance->cancel(CancelKey{kind, *id});
  return cx.undefined();
}

addon_frame::Js<napi_value> cancel_build_transfer_group_js(addon_frame::CallContext& cx) {
  return cancel_request_js(cx, CancelKey::Kind::Group, "build_id");
}

addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx) {
  return EngineSlot::start(cx, [] {
    // Under the instance lock: no handle issued before this start is accepted from here on.
    replace_handle_key();
    return Instance();
  });
}

addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx) {
  EngineSlot::stop();
  return cx.undefined();
}

} // namespace filecourier
