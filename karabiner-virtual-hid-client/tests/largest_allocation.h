// The largest single allocation through operator new in this test process since the last reset,
// so that a test can tell what a reader kept of a long message.
#pragma once

#include <cstddef>

namespace kvhc_testing {

void reset_largest_allocation();
std::size_t largest_allocation();

} // namespace kvhc_testing
