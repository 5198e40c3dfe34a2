// Whether this process may open a keyboard (the Input Monitoring permission), asked of the
// keyboards present now.
#pragma once

namespace keycatch {

/// True when one of the keyboards matched now opens without seizing; false when none does or
/// none is attached. Runs on the calling thread, using its run loop.
bool permission_probe();

} // namespace keycatch
