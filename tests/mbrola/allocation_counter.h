// Counts the program's allocations (operator new) while a test switches counting on.
#pragma once

namespace testing_support {
extern bool countingAllocations;
extern long allocationCount;
}  // namespace testing_support
