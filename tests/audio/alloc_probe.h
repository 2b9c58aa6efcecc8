// SPDX-License-Identifier: GPL-3.0-or-later
// The test program's own operator new: the largest array allocation made since the last reset,
// so that a test can tell that a damaged header allocated nothing large; and a refusal of the
// next single object asked for without exceptions, as a system out of memory would refuse it.
#pragma once

#include <cstddef>

void ResetLargestArrayAllocation();
std::size_t LargestArrayAllocation();

// The next allocation of the nothrow single-object form returns null; Pending tells whether it
// is still to come.
void FailNextNothrowAllocation();
bool NothrowFailurePending();
