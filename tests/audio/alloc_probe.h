// The largest array allocation made since the last reset, seen through the test program's own
// array operator new, so that a test can tell that a damaged header allocated nothing large.
#pragma once

#include <cstddef>

void ResetLargestArrayAllocation();
std::size_t LargestArrayAllocation();
