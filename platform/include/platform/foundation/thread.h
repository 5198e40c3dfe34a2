// NSThread: which thread is the process's main thread, the one AppKit's windows belong to.
#pragma once

namespace platform::foundation {

/// NSThread isMainThread: true on the process's first thread only, so never on a worker_threads
/// Worker's JavaScript thread nor on any thread the process started.
bool is_main_thread();

} // namespace platform::foundation
