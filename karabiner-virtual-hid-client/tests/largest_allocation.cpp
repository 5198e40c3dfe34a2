// The test process's operator new and delete, over malloc and free, noting the largest size asked
// for. Every form that pairs with another is replaced together (plain, array, nothrow, sized), so
// that a sanitizer sees matching allocation and release; the aligned forms stay the runtime's.
#include "largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kvhc_testing {
namespace {
std::atomic<std::size_t> g_largest{0};

void note(std::size_t size) {
  std::size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

void* allocate(std::size_t size) noexcept {
  note(size);
  return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void reset_largest_allocation() { g_largest = 0; }
std::size_t largest_allocation() { return g_largest; }

} // namespace kvhc_testing

void* operator new(std::size_t size) {
  if (void* p = kvhc_testing::allocate(size))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return kvhc_testing::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return kvhc_testing::allocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
