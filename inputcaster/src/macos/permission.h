// Whether this process may post events, asking the user for the trust when told to.
#pragma once

namespace inputcaster {

/// The accessibility trust of the process; with `prompt`, the system asks the user to grant it
/// when it is missing. Answers the current state at once.
bool check_post_event_permission(bool prompt);

} // namespace inputcaster
