// hostkit's registration, its sixteen functions in this order, and the queries of its root
// module: trusted roots, the process list, installed applications, the alert sound, the system
// cursor and the machine identifier.
#include "addon_frame/addon_frame.h"
#include "installed_packages.h"
#include "macos/mod.h"
#include "macos/running_processes.h"
#include "native_certs.h"

#include "platform/appkit/sound.h"
#include "platform/system/paths.h"

#include <iterator>

namespace hostkit {

namespace {

using addon_frame::Env;

constexpr std::string_view kAlertSound = "Sosumi";
constexpr std::string_view kApplicationsFolder = "/Applications";

Js<napi_value> load_native_certs_js(CallContext& cx) {
  std::optional<std::vector<CertificateDer>> certificates = load_native_certificates();
  if (!certificates)
    return cx.undefined();
  return cx.string(pem_text(*certificates));
}

// The keys of the process objects, made once per list: thousands of objects share them, each
// filled by one call.
struct ProcessKeys {
  napi_value id;
  napi_value session_id;
  napi_value image_path;
};

Js<napi_value> process_object(Env env, const ProcessKeys& keys, const ProcessInfo& process) {
  constexpr auto plain =
      napi_property_attributes(napi_writable | napi_enumerable | napi_configurable);
  napi_value session = process.session_id ? env.number(*process.session_id) : env.null();
  napi_value path = process.image_path ? env.string(*process.image_path) : env.null();
  const napi_property_descriptor properties[] = {
      {nullptr, keys.id, nullptr, nullptr, nullptr, env.number(process.id), plain, nullptr},
      {nullptr, keys.session_id, nullptr, nullptr, nullptr, session, plain, nullptr},
      {nullptr, keys.image_path, nullptr, nullptr, nullptr, path, plain, nullptr},
  };
  napi_value object = env.object();
  if (!ZOL_NAPI_JS(napi_define_properties, env.raw(), object, std::size(properties), properties))
    return addon_frame::pending;
  return object;
}

Js<napi_value> fetch_running_processes_js(CallContext& cx) {
  napi_value promise = nullptr;
  addon_frame::PromiseSettler settler = addon_frame::PromiseSettler::create(cx, &promise);
  addon_frame::BackgroundTask::start(
      cx, std::move(settler), [] { return running_processes(); },
      [](Env env, std::vector<ProcessInfo> processes) {
        ProcessKeys keys{env.string("id"), env.string("sessionId"), env.string("imagePath")};
        return addon_frame::array_of(env, processes, [&keys](Env env, const ProcessInfo& process) {
          return process_object(env, keys, process);
        });
      });
  return promise;
}

Js<napi_value> package_object(Env env, const InstalledPackage& package) {
  napi_value object = env.object();
  napi_value display_name = package.display_name ? env.string(*package.display_name) : env.null();
  if (!env.set(object, "key", env.string(package.key)) ||
      !env.set(object, "displayName", display_name))
    return addon_frame::pending;
  return object;
}

Js<napi_value> get_installed_packages_js(CallContext& cx) {
  return addon_frame::array_of(cx, installed_packages(platform::system_path(kApplicationsFolder)),
                               package_object);
}

Js<napi_value> play_alert_sound_js(CallContext& cx) {
  // The sound plays on by itself: nothing waits for its end.
  if (std::shared_ptr<platform::appkit::NSSound> sound =
          platform::appkit::NSSound::sound_named(kAlertSound)) {
    sound->stop();
    sound->play();
  }
  return cx.undefined();
}

Js<napi_value> get_system_cursor_js(CallContext& cx) {
  napi_value cursor = cx.object();
  if (!cx.set(cursor, "type", cx.string("preset")) || !cx.set(cursor, "preset", cx.string("none")))
    return addon_frame::pending;
  return cursor;
}

Js<napi_value> get_machine_id_js(CallContext& cx) { return cx.null(); }

constexpr addon_frame::FunctionSpec functions[] = {
    {"requestNotificationPermission", request_notification_permission},
    {"showSimpleNotification", show_simple_notification},
    {"standardReboot", standard_reboot},
    {"emergencyReboot", emergency_reboot},
    {"isLocked", is_locked},
    {"loadNativeCerts", load_native_certs_js},
    {"getLocaleName", get_locale_name_js},
    {"executeWithPrivileges", execute_with_privileges_js},
    {"fetchRunningProcesses", fetch_running_processes_js},
    {"getInstalledPackages", get_installed_packages_js},
    {"playAlertSound", play_alert_sound_js},
    {"getSystemCursor", get_system_cursor_js},
    {"getMachineId", get_machine_id_js},
    {"checkPersistentScreenCapturePermission", check_persistent_screen_capture_permission},
    {"passiveCheckScreenCapturePermission", passive_check_screen_capture_permission},
    {"checkScreenCapturePermission", check_screen_capture_permission},
};

} // namespace

} // namespace hostkit

ZOL_ADDON_MODULE(hostkit::functions)
