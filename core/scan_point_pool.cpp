#include "core/scan_point_pool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

// GCC says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZELM_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELM_POOL_ASAN 1
#endif
#endif

#if defined(ZELM_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define ZELM_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZELM_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#define ZELM_POOL_IS_POISONED(p) (__asan_address_is_poisoned(p) != 0)
#else
#define ZELM_POOL_POISON(p, n) ((void)(p), (void)(n))
#define ZELM_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#define ZELM_POOL_IS_POISONED(p) false
#endif

namespace ZELM {
namespace {

constexpr std::size_t granule = 8;
constexpr std::size_t sizeClasses = ScanPointPool::maxPooledSize() / granule;
constexpr std::size_t chunkBytes = std::size_t{1} << 21;

struct FreeSlot {
    FreeSlot* next;
};

// Every chunk starts with a link to the chunk made before it; the global head keeps them all reachable.
struct ChunkHeader {
    ChunkHeader* previous;
    std::max_align_t alignment[1];
};
std::atomic<ChunkHeader*> chunkList{nullptr};
std::atomic<std::size_t> chunkCount{0};

// Trivially constructible, so a thread reaches its cache without an initialisation guard.
struct ThreadCache {
    FreeSlot* freeSlots[sizeClasses];
    char* carve[sizeClasses];
    char* carveEnd[sizeClasses];
};
thread_local ThreadCache cache;

std::size_t classOf(std::size_t size) {
    return (size + granule - 1) / granule - 1;
}

// A fresh mapping of chunkBytes on a chunkBytes boundary (the only placement a huge page can take), or
// null. The kernel is asked for huge pages where it offers them; where it does not, the chunk simply
// keeps small pages.
void* mapChunk() {
    void* mapped = mmap(nullptr, 2 * chunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + chunkBytes - 1) & ~(std::uintptr_t(chunkBytes) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + chunkBytes;
    if (tail < start + 2 * chunkBytes)
        munmap(reinterpret_cast<void*>(tail), start + 2 * chunkBytes - tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), chunkBytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void addChunk(std::size_t sizeClass) {
    auto* chunk = static_cast<ChunkHeader*>(mapChunk());
    if (chunk == nullptr)
        throw std::bad_alloc();
    chunk->previous = chunkList.load(std::memory_order_relaxed);
    while (!chunkList.compare_exchange_weak(chunk->previous, chunk, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    chunkCount.fetch_add(1, std::memory_order_relaxed);
    char* begin = reinterpret_cast<char*>(chunk->alignment);
    char* end = reinterpret_cast<char*>(chunk) + chunkBytes;
    ZELM_POOL_POISON(begin, end - begin);
    cache.carve[sizeClass] = begin;
    cache.carveEnd[sizeClass] = end;
}

} // namespace

void* ScanPointPool::allocate(std::size_t size) {
    if (size == 0 || size > maxPooledSize())
        return ::operator new(size);
    const std::size_t sizeClass = classOf(size);
    const std::size_t slotBytes = (sizeClass + 1) * granule;
    if (FreeSlot* slot = cache.freeSlots[sizeClass]) {
        ZELM_POOL_UNPOISON(slot, slotBytes);
        cache.freeSlots[sizeClass] = slot->next;
        return slot;
    }
    if (static_cast<std::size_t>(cache.carveEnd[sizeClass] - cache.carve[sizeClass]) < slotBytes)
        addChunk(sizeClass);
    char* slot = cache.carve[sizeClass];
    cache.carve[sizeClass] += slotBytes;
    ZELM_POOL_UNPOISON(slot, slotBytes);
    return slot;
}

void ScanPointPool::allocateRun(std::size_t size, std::size_t count, void** slots) {
    if (size == 0 || size > maxPooledSize()) {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                slots[i] = ::operator new(size);
            } catch (...) {
                while (i > 0)
                    ::operator delete(slots[--i]);
                throw;
            }
        }
        return;
    }
    const std::size_t sizeClass = classOf(size);
    const std::size_t slotBytes = (sizeClass + 1) * granule;
    std::size_t taken = 0;
    while (taken < count && cache.freeSlots[sizeClass] != nullptr) {
        FreeSlot* slot = cache.freeSlots[sizeClass];
        ZELM_POOL_UNPOISON(slot, slotBytes);
        cache.freeSlots[sizeClass] = slot->next;
        slots[taken++] = slot;
    }
    while (taken < count) {
        std::size_t room = static_cast<std::size_t>(cache.carveEnd[sizeClass] - cache.carve[sizeClass]) / slotBytes;
        if (room == 0) {
            try {
                addChunk(sizeClass);
            } catch (...) {
                while (taken > 0)
                    release(slots[--taken], size);
                throw;
            }
            room = static_cast<std::size_t>(cache.carveEnd[sizeClass] - cache.carve[sizeClass]) / slotBytes;
        }
        const std::size_t run = room < count - taken ? room : count - taken;
        char* slot = cache.carve[sizeClass];
        cache.carve[sizeClass] += run * slotBytes;
        ZELM_POOL_UNPOISON(slot, run * slotBytes);
        for (std::size_t i = 0; i < run; ++i, slot += slotBytes)
            slots[taken++] = slot;
    }
}

std::size_t ScanPointPool::reservedBytes() noexcept {
    return chunkCount.load(std::memory_order_relaxed) * chunkBytes;
}

void ScanPointPool::release(void* slot, std::size_t size) noexcept {
    if (slot == nullptr)
        return;
    if (size == 0 || size > maxPooledSize()) {
        ::operator delete(slot);
        return;
    }
    if (ZELM_POOL_IS_POISONED(slot)) {
        std::fputs("ScanPointPool: slot released twice\n", stderr);
        std::abort();
    }
    const std::size_t sizeClass = classOf(size);
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = cache.freeSlots[sizeClass];
    cache.freeSlots[sizeClass] = freed;
    ZELM_POOL_POISON(slot, (sizeClass + 1) * granule);
}

} // namespace ZELM
