// JsChannel handles: each live one is counted, and the count holds the host's event loop.
#include "addon_frame/js_channel.h"

#include "env_core.h"

namespace addon_frame {

JsChannel::JsChannel(std::shared_ptr<EnvCore> core, ExceptionPolicy policy)
    : core_(std::move(core)), policy_(policy) {}

JsChannel JsChannel::acquire(Env env, ExceptionPolicy policy) {
  const std::shared_ptr<EnvCore>& core = AddonEnvData::of(env).core();
  core->handle_acquired();
  return JsChannel(core, policy);
}

JsChannel::JsChannel(const JsChannel& other) : core_(other.core_), policy_(other.policy_) {
  if (core_)
    core_->handle_copied();
}

JsChannel& JsChannel::operator=(const JsChannel& other) {
  if (this != &other) {
    JsChannel copy(other);
    *this = std::move(copy);
  }
  return *this;
}

JsChannel::JsChannel(JsChannel&& other) noexcept
    : core_(std::move(other.core_)), policy_(other.policy_) {}

JsChannel& JsChannel::operator=(JsChannel&& other) noexcept {
  if (this != &other) {
    reset();
    core_ = std::move(other.core_);
    policy_ = other.policy_;
  }
  return *this;
}

JsChannel::~JsChannel() { reset(); }

void JsChannel::reset() {
  if (!core_)
    return;
  std::shared_ptr<EnvCore> core = std::move(core_);
  core->handle_dropped();
}

bool JsChannel::queue_closure(std::unique_ptr<Closure> closure) const {
  if (!core_)
    return false;
  return core_->queue_channel(std::move(closure), policy_);
}

} // namespace addon_frame
