// The stopping rule of deliveries: each worker thread holds the stop flag of the instance that
// started it, and once that flag is raised the worker hands nothing more to JavaScript, also for
// work already under way. Other threads hold no flag.
#pragma once

#include <atomic>
#include <memory>

namespace filecourier {

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

/// Fills the calling thread's slot with its instance's stop flag (a worker, as it starts).
void set_stopping(SharedFlag flag);

/// True when the calling thread's slot holds a raised flag; false when it is down or empty.
bool stopped();

} // namespace filecourier
