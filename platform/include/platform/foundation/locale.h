// NSLocale: the identifier of the current locale, as `currentLocale.localeIdentifier` gives it.
// The simulated Mac's `locale` key sets it outright; otherwise it follows the POSIX locale of
// the process's environment.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

/// NSLocale currentLocale localeIdentifier: the key `locale` of sim/state.json when it is a
/// string, as it stands; otherwise the first of LC_ALL, LC_MESSAGES and LANG that is set and not
/// empty, read by `locale_identifier_from_posix`; "en_US_POSIX" when none is.
std::string current_locale_identifier();

/// The locale identifier a POSIX locale name stands for: "de_DE.UTF-8" gives "de_DE" (the code
/// set and a "@modifier" go), and "C" and "POSIX" give "en_US_POSIX".
std::string locale_identifier_from_posix(std::string_view name);

} // namespace platform::foundation
