/*
 * Replaces the program's global new and delete with malloc and free, adding one to a plain shared
 * counter per request while the flag is on; the array form goes through the single one.
 */
#include "mbrola/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace testing_support {
bool countingAllocations = false;
long allocationCount = 0;
}  // namespace testing_support

void* operator new(std::size_t size) {
  if (testing_support::countingAllocations) ++testing_support::allocationCount;
  // Zero becomes one, since new may not return null.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
