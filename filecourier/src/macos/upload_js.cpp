#include "macos/upload_js.h"

#include "deliver.h"
#include "js_args.h"

#include <vector>

namespace filecourier {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;
using addon_frame::pending;

namespace {

// Hands one upload's events to its four callbacks; the worker never waits for them. Holding the
// channel handle keeps the host alive while the upload runs.
class JsUploadEvents final : public UploadEvents {
public:
  explicit JsUploadEvents(BeginUpload& request)
      : on_accepted_(std::move(request.on_accepted)), on_rejected_(std::move(request.on_rejected)),
        on_request_(std::move(request.on_request)), on_complete_(std::move(request.on_complete)),
        channel_(std::move(request.channel)) {}

  void accepted(std::uint32_t upload_id) override {
    emit(on_accepted_, [upload_id](Env env) { return std::vector{env.number(upload_id)}; });
  }
  void rejected(std::uint32_t upload_id, Failure failure) override {
    emit(on_rejected_, [upload_id, failure = std::move(failure)](Env env) {
      return std::vector{env.number(upload_id), env.string(as_str(failure.kind)),
                         env.string(failure.message)};
    });
  }
  void request_file(std::uint32_t upload_id, std::uint32_t request_number, std::uint32_t file_index,
                    std::uint64_t offset, std::uint64_t length) override {
    emit(on_request_, [=](Env env) {
      return std::vector{env.number(upload_id), env.number(request_number), env.number(file_index),
                         env.number(static_cast<double>(offset)),
                         env.number(static_cast<double>(length))};
    });
  }
  void complete(std::uint32_t upload_id) override {
    emit(on_complete_, [upload_id](Env env) { return std::vector{env.number(upload_id)}; });
  }

private:
  // `args(env)` makes the callback's arguments on the JavaScript thread.
  template <class Args> void emit(const SharedCallback& callback, Args args) {
    if (stopped())
      return;
    channel_.queue([callback, args = std::move(args)](Env env) {
      std::vector<napi_value> values = args(env);
      (void)callback->call(env, values);
    });
  }

  SharedCallback on_accepted_;
  SharedCallback on_rejected_;
  SharedCallback on_request_;
  SharedCallback on_complete_;
  addon_frame::JsChannel channel_;
};

// The sixth argument is the digest only when it is a Buffer; anything else means none.
Js<std::optional<std::vector<std::uint8_t>>> digest_arg(CallContext& cx, std::size_t position) {
  if (cx.arg_count() <= position)
    return std::nullopt;
  ZOL_JS_TRY(value, cx.arg(position));
  if (!cx.is_buffer(*value))
    return std::nullopt;
  ZOL_JS_TRY(bytes, cx.to_buffer(*value));
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

} // namespace

Js<napi_value> check_upload_js(CallContext& cx) {
  ZOL_JS_TRY(destination, handle_arg(cx, 0));
  ZOL_JS_TRY(entries, entries_arg(cx, 1));
  return send_promise_request(
      cx, [&](addon_frame::PromiseSettler settler, addon_frame::JsChannel channel) {
        return CheckUpload{std::move(*destination), std::move(*entries), std::move(settler),
                           std::move(channel)};
      });
}

Js<napi_value> begin_upload_js(CallContext& cx) {
  ZOL_JS_TRY(id, id_arg(cx, 0, "request_id"));
  ZOL_JS_TRY(destination, handle_arg(cx, 1));
  ZOL_JS_TRY(entries, entries_arg(cx, 2));
  ZOL_JS_TRY(on_accepted, callback_arg(cx, 3));
  ZOL_JS_TRY(on_rejected, callback_arg(cx, 4));
  ZOL_JS_TRY(on_request, callback_arg(cx, 5));
  ZOL_JS_TRY(on_complete, callback_arg(cx, 6));
  addon_frame::JsChannel channel = addon_frame::JsChannel::acquire(cx);
  return send_or_throw(cx, BeginUpload{*id, std::move(*destination), std::move(*entries),
                                       std::move(*on_accepted), std::move(*on_rejected),
                                       std::move(*on_request), std::move(*on_complete),
                                       std::move(channel)});
}

Js<napi_value> write_file_chunk_js(CallContext& cx) {
  ZOL_JS_TRY(upload_id, id_arg(cx, 0, "transfer_id"));
  ZOL_JS_TRY(request_number, id_arg(cx, 1, "request_id"));
  ZOL_JS_TRY(file_index, id_arg(cx, 2, "file_index"));
  ZOL_JS_TRY(offset, number_arg(cx, 3, "offset", kMaxOffset));
  ZOL_JS_TRY(data, handle_arg(cx, 4));
  ZOL_JS_TRY(digest, digest_arg(cx, 5));
  return send_promise_request(
      cx, [&](addon_frame::PromiseSettler settler, addon_frame::JsChannel channel) {
        return WriteFileChunk{Chunk{*upload_id, *request_number, *file_index, *offset,
                                    std::move(*data), std::move(*digest)},
                              std::move(settler), std::move(channel)};
      });
}

Js<napi_value> keep_upload_js(CallContext& cx) {
  return send_id_request<KeepUpload>(cx, "request_id");
}

Js<napi_value> abort_upload_js(CallContext& cx) {
  return send_id_request<AbortUpload>(cx, "request_id");
}

void handle_begin_upload(WorkerState& state, BeginUpload&& request) {
  auto events = std::make_unique<JsUploadEvents>(request);
  state.uploads.start(request.upload_id, request.destination, std::move(request.entries),
                      std::move(events));
}

void handle_write_file_chunk(WorkerState& state, WriteFileChunk&& request) {
  tl::expected<void, Failure> taken = state.uploads.write_chunk(request.chunk);
  request.chunk.data = {}; // the bytes go before the answer does
  settle(request.channel, std::move(request.settler), std::move(taken));
}

void handle_check_upload(WorkerState& state, CheckUpload&& request) {
  settle(request.channel, std::move(request.settler),
         state.uploads.prepare_group(request.destination, request.entries));
}

void handle_keep_upload(WorkerState& state, KeepUpload&& request) {
  state.uploads.keep(request.upload_id);
}

void handle_abort_upload(WorkerState& state, AbortUpload&& request) {
  state.uploads.abort(request.upload_id);
}

} // namespace filecourier
