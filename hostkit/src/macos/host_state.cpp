// The lock state of the session and the name of the current locale.
#include "macos/mod.h"

#include "platform/foundation/locale.h"
#include "platform/quartz/session.h"

#include <algorithm>

namespace hostkit {

std::string locale_name(std::string_view identifier) {
  std::string name(identifier);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

Js<napi_value> get_locale_name_js(CallContext& cx) {
  return cx.string(locale_name(platform::foundation::current_locale_identifier()));
}

Js<napi_value> is_locked(CallContext& cx) {
  namespace quartz = platform::quartz;
  // Only the key's presence counts: its value is never read.
  std::optional<quartz::CGSessionDictionary> session = quartz::CGSessionCopyCurrentDictionary();
  return cx.boolean(session && session->contains_key(quartz::kCGSSessionScreenIsLocked));
}

} // namespace hostkit
