// SPDX-License-Identifier: GPL-3.0-or-later
// Replaces the array forms of operator new and delete, and the nothrow single-object new, for
// the whole test program; the other forms stay the library's. Sample blocks are arrays, so every
// block the program asks for is seen here.
#include "alloc_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_largest{0};  // test instrumentation only
std::atomic<bool> g_failNothrow{false};

void Note(std::size_t size) {
    std::size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

void ResetLargestArrayAllocation() {
    g_largest = 0;
}

std::size_t LargestArrayAllocation() {
    return g_largest;
}

void FailNextNothrowAllocation() {
    g_failNothrow = true;
}

bool NothrowFailurePending() {
    return g_failNothrow;
}

// Through the library's throwing form, so that the library's delete frees what it returns.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failNothrow.exchange(false))
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size) {
    Note(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Note(size);
    return std::malloc(size ? size : 1);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
