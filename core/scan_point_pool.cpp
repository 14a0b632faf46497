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
constexpr std::size_t wordBits = 64;
constexpr std::size_t cacheLine = 64;

struct FreeSlot {
    FreeSlot* next;
};

// The start of every chunk. Its bitmap (one bit per slot, set while the slot is free) follows the
// header; the slots follow the bitmap, from a cache line boundary.
struct Chunk {
    Chunk* previous;     // the chunk made before it: the global head keeps every chunk reachable
    Chunk* nextPartial;  // the owner's next chunk of this size with free slots
    std::uint64_t owner; // the thread that hands out its slots
    char* slots;
    std::uint64_t reciprocal; // ceil(2^32 / slotBytes): a slot's index without a division
    std::uint32_t slotBytes;
    std::uint32_t freeCount;
    std::uint32_t firstFreeWord; // no bitmap word below it has a free slot
    std::uint32_t sizeClass;
    bool listed; // the owner's current chunk of its size, or on its list of chunks with free slots

    std::uint64_t* freeBits() { return reinterpret_cast<std::uint64_t*>(this + 1); }
};
static_assert(sizeof(Chunk) % alignof(std::uint64_t) == 0);

std::atomic<Chunk*> chunkList{nullptr};
std::atomic<std::size_t> chunkCount{0};
std::atomic<std::uint64_t> lastThreadId{0};

// Trivially constructible, so a thread reaches its cache without an initialisation guard. An id of 0
// means the thread has not made a chunk yet; chunk owners are never 0.
struct ThreadCache {
    Chunk* current[sizeClasses];
    Chunk* partial[sizeClasses];
    FreeSlot* foreignSlots[sizeClasses];
    std::uint64_t id;
};
thread_local ThreadCache cache;

std::size_t classOf(std::size_t size) {
    return (size + granule - 1) / granule - 1;
}

std::size_t slotBytesOf(std::size_t sizeClass) {
    return (sizeClass + 1) * granule;
}

std::size_t wordsFor(std::size_t slotCount) {
    return (slotCount + wordBits - 1) / wordBits;
}

std::size_t slotsOffset(std::size_t slotCount) {
    const std::size_t bitmapEnd = sizeof(Chunk) + wordsFor(slotCount) * sizeof(std::uint64_t);
    return (bitmapEnd + cacheLine - 1) / cacheLine * cacheLine;
}

// The most slots of a size that fit a chunk beside their bitmap.
std::size_t slotsPerChunk(std::size_t slotBytes) {
    std::size_t count = (chunkBytes - sizeof(Chunk)) / slotBytes;
    while (slotsOffset(count) + count * slotBytes > chunkBytes)
        --count;
    return count;
}

Chunk* chunkOf(void* slot) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(slot) &
                                    ~(std::uintptr_t(chunkBytes) - 1));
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

// A new chunk of the size class with every slot free, owned by this thread.
Chunk* addChunk(std::size_t sizeClass) {
    auto* chunk = static_cast<Chunk*>(mapChunk());
    if (chunk == nullptr)
        throw std::bad_alloc();
    if (cache.id == 0)
        cache.id = lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::size_t slotBytes = slotBytesOf(sizeClass);
    const std::size_t count = slotsPerChunk(slotBytes);
    // The mapping is zero-filled: only the fields and bits that are not 0 are set.
    chunk->owner = cache.id;
    chunk->slots = reinterpret_cast<char*>(chunk) + slotsOffset(count);
    chunk->reciprocal = ((std::uint64_t{1} << 32) + slotBytes - 1) / slotBytes;
    chunk->slotBytes = static_cast<std::uint32_t>(slotBytes);
    chunk->freeCount = static_cast<std::uint32_t>(count);
    chunk->sizeClass = static_cast<std::uint32_t>(sizeClass);
    std::uint64_t* bits = chunk->freeBits();
    for (std::size_t w = 0; w < count / wordBits; ++w)
        bits[w] = ~std::uint64_t{0};
    if (count % wordBits != 0)
        bits[count / wordBits] = (std::uint64_t{1} << (count % wordBits)) - 1;
    ZELM_POOL_POISON(chunk->slots, count * slotBytes);
    chunk->previous = chunkList.load(std::memory_order_relaxed);
    while (!chunkList.compare_exchange_weak(chunk->previous, chunk, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    chunkCount.fetch_add(1, std::memory_order_relaxed);
    return chunk;
}

// The thread's chunk of the size class to take slots from: the current one while it has free slots,
// else one from its list of chunks with free slots, else a new one.
Chunk* nextChunkWithFreeSlots(std::size_t sizeClass);

inline Chunk* chunkWithFreeSlots(std::size_t sizeClass) {
    Chunk* current = cache.current[sizeClass];
    if (current != nullptr && current->freeCount != 0) [[likely]]
        return current;
    return nextChunkWithFreeSlots(sizeClass);
}

Chunk* nextChunkWithFreeSlots(std::size_t sizeClass) {
    Chunk* current = cache.current[sizeClass];
    Chunk* next = nullptr;
    while (cache.partial[sizeClass] != nullptr && next == nullptr) {
        Chunk* listed = cache.partial[sizeClass];
        cache.partial[sizeClass] = listed->nextPartial;
        listed->listed = false;
        if (listed->freeCount != 0 && listed != current)
            next = listed;
    }
    if (next == nullptr)
        next = addChunk(sizeClass);
    // A full chunk leaves the lists; its next release puts it back.
    if (current != nullptr)
        current->listed = false;
    next->listed = true;
    cache.current[sizeClass] = next;
    return next;
}

// Takes up to `count` free slots of the chunk, lowest address first; returns how many it took.
std::size_t takeSlots(Chunk* chunk, std::size_t count, void** slots) {
    std::uint64_t* bits = chunk->freeBits();
    const std::size_t slotBytes = chunk->slotBytes;
    std::size_t w = chunk->firstFreeWord;
    std::size_t taken = 0;
    const std::size_t wanted = count < chunk->freeCount ? count : chunk->freeCount;
    while (taken < wanted) {
        std::uint64_t word = bits[w];
        char* base = chunk->slots + w * wordBits * slotBytes;
        if (word == ~std::uint64_t{0} && wanted - taken >= wordBits) {
            // A whole word free, as after a line was released: the slots in order, no bit scan.
            ZELM_POOL_UNPOISON(base, wordBits * slotBytes);
            for (std::size_t b = 0; b < wordBits; ++b, base += slotBytes)
                slots[taken++] = base;
            bits[w++] = 0;
            continue;
        }
        while (word != 0 && taken < wanted) {
            char* slot = base + static_cast<std::size_t>(__builtin_ctzll(word)) * slotBytes;
            word &= word - 1;
            ZELM_POOL_UNPOISON(slot, slotBytes);
            slots[taken++] = slot;
        }
        bits[w] = word;
        if (word == 0 && taken < wanted)
            ++w;
    }
    chunk->firstFreeWord = static_cast<std::uint32_t>(w);
    chunk->freeCount -= static_cast<std::uint32_t>(taken);
    return taken;
}

void takeForeign(std::size_t sizeClass, std::size_t count, void** slots, std::size_t& taken) {
    const std::size_t slotBytes = slotBytesOf(sizeClass);
    while (taken < count && cache.foreignSlots[sizeClass] != nullptr) {
        FreeSlot* slot = cache.foreignSlots[sizeClass];
        ZELM_POOL_UNPOISON(slot, slotBytes);
        cache.foreignSlots[sizeClass] = slot->next;
        slots[taken++] = slot;
    }
}

[[noreturn]] void releasedTwice() {
    std::fputs("ScanPointPool: slot released twice\n", stderr);
    std::abort();
}

// Marks `count` neighbouring slots of a chunk this thread owns free, from slot index `first`: a word of
// the bitmap at a time, so a line's run of slots costs a few operations per 64 slots.
void freeRange(Chunk* chunk, std::size_t first, std::size_t count) {
    std::uint64_t* bits = chunk->freeBits();
    std::size_t w = first / wordBits;
    std::size_t bit = first % wordBits;
    std::size_t left = count;
    while (left != 0) {
        const std::size_t span = left < wordBits - bit ? left : wordBits - bit;
        const std::uint64_t mask = (span == wordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1)
                                   << bit;
        if ((bits[w] & mask) != 0)
            releasedTwice();
        bits[w] |= mask;
        left -= span;
        bit = 0;
        ++w;
    }
    chunk->freeCount += static_cast<std::uint32_t>(count);
    if (first / wordBits < chunk->firstFreeWord)
        chunk->firstFreeWord = static_cast<std::uint32_t>(first / wordBits);
    if (!chunk->listed) {
        chunk->listed = true;
        chunk->nextPartial = cache.partial[chunk->sizeClass];
        cache.partial[chunk->sizeClass] = chunk;
    }
    ZELM_POOL_POISON(chunk->slots + first * chunk->slotBytes, count * chunk->slotBytes);
}

std::size_t indexOf(const Chunk* chunk, const void* slot) {
    const auto offset = static_cast<std::uint64_t>(static_cast<const char*>(slot) - chunk->slots);
    return static_cast<std::size_t>((offset * chunk->reciprocal) >> 32);
}

// Onto this thread's list of slots whose chunk another thread owns.
void releaseForeign(void* slot, std::size_t sizeClass) {
    if (ZELM_POOL_IS_POISONED(slot))
        releasedTwice();
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = cache.foreignSlots[sizeClass];
    cache.foreignSlots[sizeClass] = freed;
    ZELM_POOL_POISON(slot, slotBytesOf(sizeClass));
}

// Releases slots[0] and the slots that follow it in memory, as a line's do; returns how many it took.
std::size_t releaseNeighbours(void* const* slots, std::size_t count, std::size_t sizeClass) {
    Chunk* chunk = chunkOf(slots[0]);
    if (chunk->owner != cache.id) {
        releaseForeign(slots[0], sizeClass);
        return 1;
    }
    // A slot just past a chunk's last one is never a slot, so a run stays inside its chunk.
    const std::size_t slotBytes = chunk->slotBytes;
    const char* next = static_cast<const char*>(slots[0]) + slotBytes;
    std::size_t n = 1;
    while (n < count && slots[n] == next) {
        next += slotBytes;
        ++n;
    }
    freeRange(chunk, indexOf(chunk, slots[0]), n);
    return n;
}

} // namespace

void* ScanPointPool::allocate(std::size_t size) {
    if (size == 0 || size > maxPooledSize())
        return ::operator new(size);
    const std::size_t sizeClass = classOf(size);
    if (FreeSlot* foreign = cache.foreignSlots[sizeClass]) {
        ZELM_POOL_UNPOISON(foreign, slotBytesOf(sizeClass));
        cache.foreignSlots[sizeClass] = foreign->next;
        return foreign;
    }
    Chunk* chunk = chunkWithFreeSlots(sizeClass);
    std::uint64_t* bits = chunk->freeBits();
    std::size_t w = chunk->firstFreeWord;
    while (bits[w] == 0)
        ++w;
    const std::uint64_t word = bits[w];
    bits[w] = word & (word - 1);
    chunk->firstFreeWord = static_cast<std::uint32_t>(w);
    --chunk->freeCount;
    char* slot =
        chunk->slots + (w * wordBits + static_cast<std::size_t>(__builtin_ctzll(word))) * chunk->slotBytes;
    ZELM_POOL_UNPOISON(slot, chunk->slotBytes);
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
    std::size_t taken = 0;
    takeForeign(sizeClass, count, slots, taken);
    while (taken < count) {
        Chunk* chunk = nullptr;
        try {
            chunk = chunkWithFreeSlots(sizeClass);
        } catch (...) {
            releaseRun(size, taken, slots);
            throw;
        }
        taken += takeSlots(chunk, count - taken, slots + taken);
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
    releaseNeighbours(&slot, 1, classOf(size));
}

void ScanPointPool::releaseRun(std::size_t size, std::size_t count, void* const* slots) noexcept {
    if (size == 0 || size > maxPooledSize()) {
        for (std::size_t i = 0; i < count; ++i)
            ::operator delete(slots[i]);
        return;
    }
    const std::size_t sizeClass = classOf(size);
    std::size_t i = 0;
    while (i < count) {
        if (slots[i] == nullptr)
            ++i;
        else
            i += releaseNeighbours(slots + i, count - i, sizeClass);
    }
}

} // namespace ZELM
