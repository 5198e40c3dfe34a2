#include "macos/error.h"

namespace filecourier {

void emit_error(const addon_frame::JsChannel& channel, const SharedCallback& on_error,
                std::uint32_t id, Failure failure) {
  if (stopped())
    return;
  // A closing channel drops the closure unrun; that is no fault.
  channel.queue([on_error, id, failure = std::move(failure)](addon_frame::Env env) {
    (void)on_error->call(
        env, {env.number(id), env.string(as_str(failure.kind)), env.string(failure.message)});
  });
}

} // namespace filecourier
