#pragma once

#include <cstddef>

namespace ZELM {

// Slot allocator behind the scan points' class-level new and delete. Scans hold millions of points,
// so slots are carved from large chunks and a freed slot goes onto a free list of its size: a line of
// n points costs n list pops instead of n heap calls, with no per-slot header. Chunks are kept for the
// life of the process and reused. Free lists are per thread, so no lock is taken per point.
// Sizes above maxPooledSize() go to the global heap; slots are aligned to 8 bytes. Chunks are 2 MiB,
// mapped on a 2 MiB boundary and offered to the kernel for huge pages, so that filling a fresh chunk
// costs one page fault instead of 512.
class ScanPointPool {
public:
    static void* allocate(std::size_t size);
    static void release(void* slot, std::size_t size) noexcept;
    // `count` slots of one size at once, for a whole line of points: reused slots first, then one run
    // carved from the current chunk (a new chunk may start a second run). All or nothing: on failure
    // the slots taken are given back and std::bad_alloc is thrown. Each slot is released on its own.
    static void allocateRun(std::size_t size, std::size_t count, void** slots);

    static constexpr std::size_t maxPooledSize() { return 128; }

    // Bytes taken from the system for slots so far, over all threads (for memory figures).
    static std::size_t reservedBytes() noexcept;
};

} // namespace ZELM
