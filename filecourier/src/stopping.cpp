#include "stopping.h"

namespace filecourier {

namespace {
thread_local SharedFlag STOPPING;
}

void set_stopping(SharedFlag flag) { STOPPING = std::move(flag); }

bool stopped() { return STOPPING && STOPPING->load(); }

} // namespace filecourier
