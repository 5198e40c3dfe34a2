#include "macos/send_js.h"

#include "js_args.h"

#include <vector>

namespace filecourier {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;

namespace {

// Hands one send's events to its two callbacks; the worker never waits for them. Holding the
// channel handle keeps the host alive while the send runs.
class JsSendEvents final : public SendEvents {
public:
  explicit JsSendEvents(BeginSend& request)
      : on_data_(std::move(request.on_data)), on_error_(std::move(request.on_error)),
        channel_(std::move(request.channel)) {}

  void data(std::uint32_t transfer_id, std::uint32_t request_id, std::uint32_t file_index,
            std::uint64_t offset, std::span<const std::uint8_t> piece,
            const std::optional<Digest>& digest) override {
    if (stopped())
      return;
    channel_.queue([callback = on_data_, transfer_id, request_id, file_index, offset,
                    bytes = std::vector<std::uint8_t>(piece.begin(), piece.end()),
                    digest](Env env) {
      (void)callback->call(env, {env.number(transfer_id), env.number(request_id),
                                 env.number(file_index), env.number(static_cast<double>(offset)),
                                 env.buffer(bytes), digest ? env.buffer(*digest) : env.null()});
    });
  }

  void error(std::uint32_t transfer_id, Failure failure) override {
    if (stopped())
      return;
    channel_.queue([callback = on_error_, transfer_id, failure = std::move(failure)](Env env) {
      (void)callback->call(env, {env.number(transfer_id), env.string(as_str(failure.kind)),
                                 env.string(failure.message)});
    });
  }

private:
  SharedCallback on_data_;
  SharedCallback on_error_;
  addon_frame::JsChannel channel_;
};

} // namespace

Js<napi_value> begin_send_js(CallContext& cx) {
  ZOL_JS_TRY(id, id_arg(cx, 0, "transfer_id"));
  ZOL_JS_TRY(entries, entries_arg(cx, 1));
  ZOL_JS_TRY(handles, handles_arg(cx, 2));
  ZOL_JS_TRY(on_data, callback_arg(cx, 3));
  ZOL_JS_TRY(on_error, callback_arg(cx, 4));
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);
  return send_or_throw(cx,
                       BeginSend{*id, std::move(*entries), std::move(*handles), std::move(*on_data),
                                 std::move(*on_error), std::move(channel)});
}

Js<napi_value> send_request_js(CallContext& cx) {
  ZOL_JS_TRY(id, id_arg(cx, 0, "transfer_id"));
  ZOL_JS_TRY(request_id, id_arg(cx, 1, "request_id"));
  ZOL_JS_TRY(file_index, id_arg(cx, 2, "file_index"));
  ZOL_JS_TRY(offset, number_arg(cx, 3, "offset", kMaxOffset));
  ZOL_JS_TRY(length, number_arg(cx, 4, "length", kMaxOffset));
  return send_or_throw(cx, SendRequest{*id, *request_id, *file_index, *offset, *length});
}

Js<napi_value> send_room_js(CallContext& cx) {
  return send_id_request<SendRoom>(cx, "transfer_id");
}

Js<napi_value> abort_send_js(CallContext& cx) {
  return send_id_request<AbortSend>(cx, "transfer_id");
}

void handle_begin_send(WorkerState& state, BeginSend&& request) {
  auto events = std::make_unique<JsSendEvents>(request);
  state.sends.begin(request.transfer_id, request.entries, std::move(request.handles),
                    std::move(events));
}

void handle_send_request(WorkerState& state, SendRequest&& request) {
  state.sends.request(request.transfer_id, request.request_id, request.file_index, request.offset,
                      request.length);
}

void handle_send_room(WorkerState& state, SendRoom&& request) {
  state.sends.room(request.transfer_id);
}

void handle_abort_send(WorkerState& state, AbortSend&& request) {
  state.sends.abort(request.transfer_id);
}

} // namespace filecourier
