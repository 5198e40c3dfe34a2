#include "platform/foundation/locale.h"

#include "platform/system/sim_state.h"

#include <cstdlib>

namespace platform::foundation {

namespace {

constexpr std::string_view kPosixLocale = "en_US_POSIX";

} // namespace

std::string locale_identifier_from_posix(std::string_view name) {
  // language[_territory][.codeset][@modifier]: the identifier keeps what comes before either.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX")
    return std::string(kPosixLocale);
  return std::string(name);
}

std::string current_locale_identifier() {
  if (auto simulated = sim::state_string("locale"))
    return *simulated;
  // The order in which the C library itself looks for the messages' language.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return locale_identifier_from_posix(value);
  }
  return std::string(kPosixLocale);
}

} // namespace platform::foundation
