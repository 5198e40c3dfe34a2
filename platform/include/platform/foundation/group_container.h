// NSFileManager's application group containers: the shared folder of an application group, as
// `containerURLForSecurityApplicationGroupIdentifier:` of the default file manager locates it,
// "<home>/Library/Group Containers/<group>" as on a Mac.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// The `path` of the URL that containerURLForSecurityApplicationGroupIdentifier: gives for
/// `identifier`: "<home>/Library/Group Containers/<identifier>". None when that folder does not
/// exist (this machine has no entitlement to create it from), and for an identifier that is
/// empty or names no single path component ("", ".", "..", one holding "/" or a NUL).
std::optional<std::string>
container_url_for_security_application_group(std::string_view identifier);

} // namespace platform::foundation
