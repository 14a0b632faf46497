#include "core/scan_point_pool.h"

#include <atomic>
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
constexpr std::size_t chunkBytes = std::size_t{1} << 20;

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

void addChunk(std::size_t sizeClass) {
    auto* chunk = static_cast<ChunkHeader*>(std::malloc(chunkBytes));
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
