// The process-wide instance of the engine, from `start` to `stop`: two workers (one for listings,
// one for everything else), each fed by its own queue, a stop flag that both hold, and the cancel
// map of running listings and group builds. JavaScript functions check their arguments, turn the
// call into a `Request`, queue it and return; the worker runs it in `handle_request`.
#pragma once

#include "addon_frame/call_context.h"
#include "addon_frame/instance_slot.h"
#include "addon_frame/js_channel.h"
#include "deliver.h"
#include "entry.h"
#include "js_args.h"
#include "macos/handle.h"
#include "macos/item_requests.h"
#include "macos/send_requests.h"
#include "macos/upload_fs.h"
#include "macos/upload_requests.h"
#include "macos/worker.h"
#include "send_session.h"

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

namespace filecourier {

struct ListDirectory {
  std::uint32_t request_id;
  std::optional<Handle> handle; ///< none: the roots
  SharedCallback on_page;
  SharedCallback on_error;
  addon_frame::JsChannel channel;
  SharedFlag cancel;
};

struct BuildTransferGroup {
  std::uint32_t build_id;
  std::vector<Handle> handles; ///< the selection, in the caller's order
  NameRules rules;
  SharedCallback on_built;
  SharedCallback on_error;
  addon_frame::JsChannel channel;
  SharedFlag cancel;
};

/// One queued JavaScript operation, the kinds in their fixed order.
using Request = std::variant<ListDirectory, BuildTransferGroup, BeginUpload, WriteFileChunk,
                             CheckUpload, KeepUpload, RenameItem, DeleteItems, AbortUpload,
                             BeginSend, SendRequest, SendRoom, AbortSend>;

/// What a worker thread owns; only that thread touches it.
struct WorkerState {
  WorkerState(SharedFlag stop, std::shared_ptr<CancelMap> cancels)
      : stop(std::move(stop)), cancels(std::move(cancels)), uploads(std::make_unique<FsUpload>()),
        sends(std::make_unique<FsUpload>()) {}

  SharedFlag stop;
  std::shared_ptr<CancelMap> cancels;
  UploadSessions uploads;
  SendSessions sends;
};

/// Runs one request to its end on the worker thread.
void handle_request(WorkerState& state, Request&& request);

class Instance {
public:
  Instance();
  Instance(Instance&&) noexcept = default;
  /// Ends the instance: raises its stop flag and every cancel flag, then closes both queues; the
  /// workers end by themselves.
  ~Instance();

  /// Routes a listing to the listing worker and everything else to the main worker; the text
  /// "the file browser's worker has stopped" when that queue takes no more requests.
  tl::expected<void, std::string> send(Request request);

  /// A fresh cancel flag under `key`, replacing any flag already there.
  SharedFlag register_cancel(CancelKey key);
  /// Raises the flag under `key`, if there is one.
  void cancel(CancelKey key);

private:
  using EngineWorker = Worker<Request, WorkerState>;
  SharedFlag stop_;
  std::shared_ptr<CancelMap> cancels_;
  EngineWorker listing_;
  EngineWorker main_;
};

/// The engine from `start` to `stop`. Calls share the lock; ending the instance only raises
/// flags and closes queues, which it does once the lock is let go.
using EngineSlot =
    addon_frame::InstanceSlot<Instance, std::shared_mutex, addon_frame::EndsAt::after_unlock>;

/// Queues the request that `make(cancel flag)` builds, under a fresh cancel flag for `key`:
/// throws "not running" without an instance, and the queue's text when it takes no more requests.
template <class Make>
addon_frame::Js<napi_value> send_cancellable(addon_frame::CallContext& cx, CancelKey key,
                                             Make make) {
  EngineSlot::Running instance = EngineSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  if (auto sent = instance->send(make(instance->register_cancel(key))); !sent)
    return cx.throw_error(sent.error());
  return cx.undefined();
}

/// Queues a request that must reach a running instance: throws "not running" without one, and the
/// queue's text when it takes no more requests.
addon_frame::Js<napi_value> send_or_throw(addon_frame::CallContext& cx, Request request);

/// Queues a request that carries only the id argument `id_name`; without an instance, or with its
/// worker gone, nothing happens.
template <class IdRequest>
addon_frame::Js<napi_value> send_id_request(addon_frame::CallContext& cx,
                                            std::string_view id_name) {
  ZOL_JS_TRY(id, id_arg(cx, 0, id_name));
  if (EngineSlot::Running instance = EngineSlot::running())
    (void)instance->send(IdRequest{*id});
  return cx.undefined();
}

/// Queues the request that `make(settler, channel)` builds and returns its promise. Without an
/// instance the promise is rejected with "not running" in a later turn; a closed queue drops the
/// request, and the frame rejects the promise of its dropped settler.
template <class Make>
addon_frame::Js<napi_value> send_promise_request(addon_frame::CallContext& cx, Make make) {
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);
  napi_value promise = nullptr;
  addon_frame::PromiseSettler settler = addon_frame::PromiseSettler::create(cx, &promise);
  EngineSlot::Running instance = EngineSlot::running();
  if (!instance)
    reject_plain(std::move(settler), channel, "not running");
  else
    (void)instance->send(make(std::move(settler), std::move(channel)));
  return promise;
}

/// A cancel function: reads the id, then raises the flag under (kind, id) if the instance runs and
/// the map holds one; an unknown id, or no instance, is ignored.
addon_frame::Js<napi_value> cancel_request_js(addon_frame::CallContext& cx, CancelKey::Kind kind,
                                              std::string_view id_name);
/// cancelBuildTransferGroup(buildId).
addon_frame::Js<napi_value> cancel_build_transfer_group_js(addon_frame::CallContext& cx);

/// start(): throws "already running" while an instance exists.
addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx);
/// stop(): does nothing while stopped; never waits for the workers.
addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx);

} // namespace filecourier
