// Every allocation through operator new in the test program, counted, so that a stretch of code
// can show that it made none.
#pragma once

#include <cstddef>

/// The allocations made so far, on every thread.
std::size_t allocation_count();
