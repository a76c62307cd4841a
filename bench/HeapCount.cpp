/*
 * Replaces the global operator new and delete with malloc and free, adding up usable block sizes
 * while counting is on. The forms here all go through counted and uncounted, which share three
 * atomics, so threads may allocate at once.
 */
#include "bench/HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long long> gHeap{0};
std::atomic<long long> gPeak{0};

void* counted(size_t Size) {
    // malloc(0) may return null, which would pass for a failure on the next line.
    void* p = std::malloc(Size ? Size : 1);
    if (!p) throw std::bad_alloc();
    if (!gCounting.load(std::memory_order_relaxed)) return p;
    const long long now = gHeap += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    // A failed exchange loads the newer peak: with now 300 and peak 200, another thread storing
    // 350 ends the loop.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* P) {
    if (!P) return;
    // The size must be read before free, while the block is still valid.
    if (gCounting.load(std::memory_order_relaxed)) gHeap -= static_cast<long long>(malloc_usable_size(P));
    std::free(P);
}
}  // namespace

void HeapCount::Start() {
    gHeap = 0;
    gPeak = 0;
    gCounting = true;
}

void HeapCount::Stop() { gCounting = false; }

long long HeapCount::Current() { return gHeap.load(); }

long long HeapCount::Peak() { return gPeak.load(); }

void* operator new(size_t Size) { return counted(Size); }
void* operator new[](size_t Size) { return counted(Size); }
void operator delete(void* P) noexcept { uncounted(P); }
void operator delete[](void* P) noexcept { uncounted(P); }
void operator delete(void* P, size_t) noexcept { uncounted(P); }
void operator delete[](void* P, size_t) noexcept { uncounted(P); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept {
    try {
        return counted(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t Size, const std::nothrow_t& T) noexcept { return operator new(Size, T); }
void operator delete(void* P, const std::nothrow_t&) noexcept { uncounted(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { uncounted(P); }
