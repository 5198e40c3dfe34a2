// inputcaster's JavaScript functions, in registration order, and the one process-wide instance
// behind its mutex. Every function reads its arguments before it looks at the instance, and holds
// the mutex to its return, so that reports leave in call order.
#include "codes.h"
#include "instance.h"
#include "macos/permission.h"
#include "read_windows_input.h"

#include "addon_frame/addon_frame.h"
#include "hid_definitions/lib.h"
#include "karabiner_virtual_hid_client/virtual_keyboard.h"
#include "platform/quartz/display.h"

#include <cstdint>
#include <mutex>

namespace inputcaster {
namespace {

using addon_frame::CallContext;
using addon_frame::Js;

// The instance from `start` to `stop`. Every call takes the mutex alone and holds it to its
// return, and the instance ends under it too: a start that comes next connects only once the
// old virtual keyboard and its connection have ended.
using InjectionSlot =
    addon_frame::InstanceSlot<Instance, std::mutex, addon_frame::EndsAt::under_lock>;

// Runs `step` on the instance under its mutex: "not running" without one, the step's failure as
// a thrown Error.
template <typename Step> Js<napi_value> with_instance(CallContext& cx, Step step) {
  InjectionSlot::Running instance = InjectionSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  if (tl::expected<void, Failure> result = step(*instance); !result)
    return cx.throw_error(result.error().message);
  return cx.undefined();
}

Js<napi_value> start(CallContext& cx) {
  return InjectionSlot::start(cx, [&]() -> Js<Instance> {
    auto virtual_keyboard = karabiner_virtual_hid_client::new_virtual_keyboard();
    if (!virtual_keyboard)
      return cx.throw_error(virtual_keyboard.error().description);
    return Instance(std::move(*virtual_keyboard), platform::quartz::CGMainDisplayID());
  });
}

Js<napi_value> inject_windows_inputs(CallContext& cx) {
  ZOL_JS_TRY(array, cx.arg_array(0));
  ZOL_JS_TRY(inputs, read_windows_inputs(cx, *array));
  return with_instance(cx,
                       [&](Instance& instance) { return instance.inject_windows_inputs(*inputs); });
}

// The four HID functions differ only in the page: how many bits of the code make the usage, the
// page's value set and the instance's step for it.
template <typename Usage, bool (*InSet)(Usage),
          tl::expected<void, Failure> (Instance::*Inject)(Usage, bool)>
Js<napi_value> inject_hid_usage(CallContext& cx) {
  ZOL_JS_TRY(code, cx.arg_number(0));
  const auto usage = static_cast<Usage>(clamp_code(*code, UINT32_MAX));
  if (!InSet(usage))
    return cx.undefined();
  ZOL_JS_TRY(released, cx.arg_bool(1));
  return with_instance(cx,
                       [&](Instance& instance) { return (instance.*Inject)(usage, *released); });
}

Js<napi_value> stop(CallContext& cx) {
  // Ending the instance ends the virtual keyboard and its connection; held keys get no release
  // report.
  InjectionSlot::stop();
  return cx.undefined();
}

Js<napi_value> check_post_event_permission_js(CallContext& cx) {
  ZOL_JS_TRY(prompt, cx.arg_bool(0));
  return cx.boolean(check_post_event_permission(*prompt));
}

namespace hd = hid_definitions;

constexpr addon_frame::FunctionSpec kFunctions[] = {
    {"start", start},
    {"injectWindowsInputs", inject_windows_inputs},
    {"injectHidKeyboardInput",
     inject_hid_usage<std::uint8_t, hd::is_key_code, &Instance::inject_hid_keyboard_input>},
    {"injectHidConsumerInput",
     inject_hid_usage<std::uint16_t, hd::is_consumer_code, &Instance::inject_hid_consumer_input>},
    {"injectAppleVendorKeyboardInput",
     inject_hid_usage<std::uint16_t, hd::is_apple_vendor_keyboard_code,
                      &Instance::inject_apple_vendor_keyboard_input>},
    {"injectAppleVendorTopCaseInput",
     inject_hid_usage<std::uint16_t, hd::is_apple_vendor_top_case_code,
                      &Instance::inject_apple_vendor_top_case_input>},
    {"stop", stop},
    {"checkPostEventPermission", check_post_event_permission_js},
};

} // namespace
} // namespace inputcaster

ZOL_ADDON_MODULE(inputcaster::kFunctions)
