#pragma once

#include <cstddef>

namespace ZELM {

// Slot allocator behind the scan points' class-level new and delete. Scans hold millions of points,
// so slots are carved from large chunks with no per-slot header. Each chunk holds slots of one size
// and a bitmap of its free slots: a slot is found by a bit scan over the bitmap, lowest address first,
// so a line of n points is handed out walking memory forward instead of chasing n links stored in the
// slots, and a release touches the bitmap, not the slot. Chunks are kept for the life of the process
// and reused. A chunk is handed out by the thread that made it, so no lock is taken per point; a slot
// released on another thread goes onto that thread's own list of foreign slots and is reused there.
// Sizes above maxPooledSize() go to the global heap; slots are aligned to 8 bytes. Chunks are 2 MiB,
// mapped on a 2 MiB boundary and offered to the kernel for huge pages, so that filling a fresh chunk
// costs one page fault instead of 512.
class ScanPointPool {
public:
    static void* allocate(std::size_t size);
    static void release(void* slot, std::size_t size) noexcept;
    // `count` slots of one size at once, for a whole line of points, in address order within a chunk.
    // All or nothing: on failure the slots taken are given back and std::bad_alloc is thrown. Each slot
    // may be released on its own or with releaseRun.
    static void allocateRun(std::size_t size, std::size_t count, void** slots);
    // Releases `count` slots of one size, as release does for each in turn.
    static void releaseRun(std::size_t size, std::size_t count, void* const* slots) noexcept;

    static constexpr std::size_t maxPooledSize() { return 128; }

    // Bytes taken from the system for slots so far, over all threads (for memory figures).
    static std::size_t reservedBytes() noexcept;
};

} // namespace ZELM
