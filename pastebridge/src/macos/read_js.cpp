#include "macos/read_js.h"

#include "addon_frame/js_channel.h"
#include "addon_frame/promise_settler.h"
#include "macos/instance.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace pastebridge {

namespace {

struct ReadRequest {
  std::vector<std::uint8_t> digest;
  std::uint64_t index, position, length;
  addon_frame::JsChannel keep_alive; // the host's loop lives until the promise is settled
};

void reject(addon_frame::PromiseSettler settler, ReadRequest& request, std::string message) {
  std::move(settler).settle(
      [message = std::move(message), keep_alive = std::move(request.keep_alive)](
          addon_frame::Env env) -> addon_frame::Js<napi_value> {
        return env.throw_error(message);
      });
}

// On the reader thread: the instance is held until the settle step is queued.
void serve(ReadRequest request, addon_frame::PromiseSettler settler) {
  PasteSlot::Running instance = PasteSlot::running();
  if (!instance)
    return reject(std::move(settler), request, "not running");
  auto* local = instance->state ? std::get_if<LocalFiles>(&*instance->state) : nullptr;
  if (!local)
    return reject(std::move(settler), request, "no active file group");
  const Digest& digest = local->group.digest;
  if (!std::equal(request.digest.begin(), request.digest.end(), digest.begin(), digest.end()))
    return reject(std::move(settler), request, "mismatched file group");
  auto bytes =
      read_entry(local->group, local->open_file, request.index, request.position, request.length);
  if (!bytes)
    return reject(std::move(settler), request, std::move(bytes.error()));
  std::move(settler).settle([bytes = std::move(*bytes), keep_alive = std::move(request.keep_alive)](
                                addon_frame::Env env) -> addon_frame::Js<napi_value> {
    return env.buffer({bytes.data.get(), bytes.size});
  });
}

} // namespace

addon_frame::Js<napi_value> read_from_file_js(addon_frame::CallContext& cx) {
  ZOL_JS_TRY(digest, cx.arg_buffer(0));
  ReadRequest request{{digest->begin(), digest->end()}, 0, 0, 0, {}};
  std::uint64_t* numbers[] = {&request.index, &request.position, &request.length};
  for (std::size_t i = 0; i < 3; ++i) {
    ZOL_JS_TRY(number, cx.arg_number(i + 1));
    *numbers[i] = cut_to_u64(*number);
  }
  request.keep_alive = addon_frame::JsChannel::acquire(cx);
  napi_value promise = nullptr;
  auto settler = addon_frame::PromiseSettler::create(cx, &promise);
  // The settler goes with the thread only once the thread exists.
  auto shared = std::make_shared<addon_frame::PromiseSettler>(std::move(settler));
  try {
    std::thread([request = std::move(request), shared]() mutable {
      serve(std::move(request), std::move(*shared));
    }).detach();
  } catch (const std::system_error& error) {
    ReadRequest failed{{}, 0, 0, 0, addon_frame::JsChannel::acquire(cx)};
    reject(std::move(*shared), failed,
           std::string("could not start a reader thread: ") + error.what());
  }
  return promise;
}

} // namespace pastebridge
