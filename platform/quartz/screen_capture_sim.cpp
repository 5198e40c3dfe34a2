// The simulated screen recording permission and shareable content query, answered from the key
// `screenCapture` and logged call by call.
#include "platform/quartz/screen_capture.h"

#include "platform/system/sim_state.h"
#include "platform/system/system_queue.h"

#include <nlohmann/json.hpp>
#include <string>

namespace platform::quartz {

namespace {

bool screen_capture_bool(const char* member) {
  nlohmann::json answer = sim::state_member("screenCapture", member);
  return answer.is_boolean() ? answer.get<bool>() : true;
}

} // namespace

bool CGRequestScreenCaptureAccess() {
  sim::append_log({{"api", "CGRequestScreenCaptureAccess"}});
  return screen_capture_bool("request");
}

bool CGPreflightScreenCaptureAccess() {
  sim::append_log({{"api", "CGPreflightScreenCaptureAccess"}});
  return screen_capture_bool("preflight");
}

void SCShareableContent_get_shareable_content(ShareableContentHandler completion) {
  sim::append_log({{"api", "getShareableContent"}});
  nlohmann::json answer = sim::state_member("screenCapture", "shareableContent");
  std::string outcome = answer.is_string() ? answer.get<std::string>() : "ok";
  if (outcome == "never") {
    keep_unanswered([completion = std::move(completion)] {});
    return;
  }
  bool failed = outcome == "error";
  dispatch_to_system_queue([completion = std::move(completion), failed] {
    // The error of a refused permission: the user declined (SCStreamErrorUserDeclined).
    if (failed)
      completion(std::nullopt, NSError{-3801});
    else
      completion(SCShareableContent{}, std::nullopt);
  });
}

} // namespace platform::quartz
