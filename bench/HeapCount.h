// Heap accounting for the benchmarks that measure memory. Linking HeapCount.cpp into a benchmark replaces
// the process's operator new and delete: while counting is on, every allocation's usable size is added
// to the current count and every release taken off it, and the highest count is kept.
#pragma once

namespace HeapCount {
/// Sets the current and the peak count to 0 and starts counting.
void Start();
/// Stops counting; the counts keep their values.
void Stop();
/// Bytes allocated while counting and not yet released.
long long Current();
/// The highest Current() since Start().
long long Peak();
}  // namespace HeapCount
