#include "platform/foundation/thread.h"

#include <unistd.h>

namespace platform::foundation {

// On Linux the first thread's id is the process id; every later thread has an id of its own.
bool is_main_thread() { return ::gettid() == ::getpid(); }

} // namespace platform::foundation
