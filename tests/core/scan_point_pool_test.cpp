// The point pool and the bulk delete of points: slots freed in any order, singly or in runs, are reused
// before the pool grows, no live slot is handed out twice, a slot released twice stops the program, and
// points that need their destructor still get it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/scan_line.h"
#include "core/scan_point_pool.h"

namespace ZELM {
namespace {

constexpr std::size_t pointSize = sizeof(_ScanPoint<double>);
// More slots than one chunk holds, so releases and reuse cross chunk ends.
constexpr std::size_t manySlots = 100000;

std::vector<void*> takeSlots(std::size_t count) {
    std::vector<void*> slots(count);
    ScanPointPool::allocateRun(pointSize, count, slots.data());
    return slots;
}

// Every slot is distinct, and writing each one in full leaves the others as written.
void expectDisjoint(const std::vector<void*>& slots) {
    std::vector<void*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (std::size_t i = 0; i < slots.size(); ++i)
        std::memset(slots[i], int(i & 0xff), pointSize);
    for (std::size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char*>(slots[i])[pointSize - 1], i & 0xff) << i;
}

using ReleaseOrder = void (*)(std::vector<void*>&);

struct OrderCase {
    const char* name;
    ReleaseOrder order;
    bool inRuns; // releaseRun over the ordered slots instead of one release per slot
};

void keep(std::vector<void*>&) {}
void reverse(std::vector<void*>& slots) {
    std::reverse(slots.begin(), slots.end());
}
void evenThenOdd(std::vector<void*>& slots) {
    std::stable_partition(slots.begin(), slots.end(),
                          [&](void*& slot) { return (&slot - slots.data()) % 2 == 0; });
}
void shuffled(std::vector<void*>& slots) {
    std::shuffle(slots.begin(), slots.end(), std::mt19937(7));
}

const OrderCase orderCases[] = {
    {"forward", keep, false},
    {"backward", reverse, false},
    {"even then odd", evenThenOdd, false},
    {"shuffled", shuffled, false},
    {"forward runs", keep, true},
    {"backward runs", reverse, true},
    {"even then odd runs", evenThenOdd, true},
    {"shuffled runs", shuffled, true},
};

TEST(ScanPointPool, FreedSlotsInAnyOrderAreReusedBeforeThePoolGrows) {
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.name);
        std::vector<void*> order = takeSlots(manySlots);
        const std::size_t reserved = ScanPointPool::reservedBytes();
        c.order(order);
        if (c.inRuns) {
            for (std::size_t at = 0; at < order.size(); at += 1000)
                ScanPointPool::releaseRun(pointSize, std::min<std::size_t>(1000, order.size() - at),
                                          &order[at]);
        } else {
            for (void* slot : order)
                ScanPointPool::release(slot, pointSize);
        }
        // Half singly, half in one run: both take the freed slots.
        std::vector<void*> again(manySlots);
        for (std::size_t i = 0; i < manySlots / 2; ++i)
            again[i] = ScanPointPool::allocate(pointSize);
        ScanPointPool::allocateRun(pointSize, manySlots - manySlots / 2, &again[manySlots / 2]);
        EXPECT_EQ(ScanPointPool::reservedBytes(), reserved);
        expectDisjoint(again);
        ScanPointPool::releaseRun(pointSize, again.size(), again.data());
    }
}

// Live slots are never handed out again while slots of the same chunks are freed and taken in turns.
TEST(ScanPointPool, LiveSlotsAreNeverHandedOutTwice) {
    std::mt19937 random(11);
    std::vector<void*> live = takeSlots(manySlots / 2);
    for (int round = 0; round < 6; ++round) {
        std::shuffle(live.begin(), live.end(), random);
        const std::size_t kept = live.size() / 3;
        ScanPointPool::releaseRun(pointSize, live.size() - kept, live.data() + kept);
        live.resize(kept);
        const std::vector<void*> fresh = takeSlots(manySlots / 2 - kept);
        live.insert(live.end(), fresh.begin(), fresh.end());
        expectDisjoint(live);
    }
    ScanPointPool::releaseRun(pointSize, live.size(), live.data());
}

TEST(ScanPointPoolDeathTest, ASlotReleasedTwiceStopsTheProgram) {
    void* slot = ScanPointPool::allocate(pointSize);
    ScanPointPool::release(slot, pointSize);
    EXPECT_DEATH(ScanPointPool::release(slot, pointSize), "slot released twice");
    EXPECT_DEATH(ScanPointPool::releaseRun(pointSize, 1, &slot), "slot released twice");
    // Inside a run of neighbours too.
    std::vector<void*> run = takeSlots(200);
    ScanPointPool::release(run[150], pointSize);
    EXPECT_DEATH(ScanPointPool::releaseRun(pointSize, run.size(), run.data()), "slot released twice");
    run.erase(run.begin() + 150);
    ScanPointPool::releaseRun(pointSize, run.size(), run.data());
}

// A slot made on one thread and freed on another is reused by the thread that freed it; the slots of
// both threads stay apart.
TEST(ScanPointPool, SlotsFreedOnAnotherThreadAreReusedThere) {
    std::vector<void*> mine = takeSlots(1000);
    std::vector<void*> theirs;
    std::thread([&] {
        ScanPointPool::releaseRun(pointSize, 500, mine.data());
        theirs = takeSlots(1000);
        std::vector<void*> reused(theirs.begin(), theirs.begin() + 500);
        std::sort(reused.begin(), reused.end());
        std::vector<void*> freed(mine.begin(), mine.begin() + 500);
        std::sort(freed.begin(), freed.end());
        EXPECT_EQ(reused, freed);
    }).join();
    std::vector<void*> all(mine.begin() + 500, mine.end());
    all.insert(all.end(), theirs.begin(), theirs.end());
    expectDisjoint(all);
    for (void* slot : all)
        ScanPointPool::release(slot, pointSize);
}

struct Counted : _ScanPoint<double> {
    ~Counted() override { ++destroyed; }
    static inline int destroyed = 0;
};

struct Plain : _ScanPoint<double> {
    int level = 2;
};
[[maybe_unused]] const bool plainDeclared = _ScanPoint<double>::declarePlainClass<Plain>();

// A line of mixed points: those with a destructor of their own or an extension list are destroyed
// (the sanitised build finds a list left behind), the rest are freed, and every slot is reused.
TEST(ScanPointPool, DeletingALineDestroysThePointsThatNeedIt) {
    const std::size_t reserved = ScanPointPool::reservedBytes();
    for (int round = 0; round < 2; ++round) {
        _ScanLine<double> line(0);
        for (int i = 0; i < 3000; ++i) {
            _ScanPoint<double>* point = nullptr;
            switch (i % 4) {
            case 0:
                point = new _ScanPoint<double>(i, 0, 0);
                break;
            case 1:
                point = new Counted();
                break;
            case 2:
                point = new Plain();
                break;
            default:
                point = new _ScanPoint<double>(i, 1, 0);
                point->ensureExtensionList(nullptr);
                break;
            }
            line.points.push_back(point);
        }
        line.points.push_back(nullptr);
        Counted::destroyed = 0;
        line.clear();
        EXPECT_TRUE(line.points.empty());
        EXPECT_EQ(Counted::destroyed, 750);
    }
    EXPECT_LE(ScanPointPool::reservedBytes(), reserved + 2 * (std::size_t{1} << 21));
}

std::vector<_ScanPoint<double>*> sortedPoints(const _ScanLine<double>& line) {
    std::vector<_ScanPoint<double>*> sorted = line.points;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// A line marked as holding plain points frees their slots from the pointers alone: the same slots are
// handed out again before the pool grows. Clearing the line or copying points into it forgets the mark,
// so points that need their destructor get it again.
TEST(ScanPointPool, AMarkedLineFreesItsSlotsAndForgetsTheMarkOnClear) {
    const std::size_t reserved = ScanPointPool::reservedBytes();
    _ScanLine<double> line(0);
    for (int i = 0; i < 3000; ++i)
        line.points.push_back(new Plain());
    line.points.push_back(nullptr);
    const std::vector<_ScanPoint<double>*> before = sortedPoints(line);
    line.markPlainPoints(sizeof(Plain));
    line.clear();
    for (int i = 0; i < 3000; ++i)
        line.points.push_back(new Plain());
    line.points.push_back(nullptr);
    EXPECT_EQ(sortedPoints(line), before);

    line.markPlainPoints(sizeof(Plain));
    line.clear();
    line.points.push_back(new Counted());
    Counted::destroyed = 0;
    line.clear();
    EXPECT_EQ(Counted::destroyed, 1);

    _ScanLine<double> source(0);
    source.points.push_back(new _ScanPoint<double>(1, 2, 3));
    source.points.back()->ensureExtensionList(nullptr);
    line.points.push_back(new Plain());
    line.markPlainPoints(sizeof(Plain));
    line.copyPoints(source); // the copy's list is deleted with it (the sanitised build finds it otherwise)
    line.clear();
    EXPECT_LE(ScanPointPool::reservedBytes(), reserved + 2 * (std::size_t{1} << 21));
}

// Releases a marked line of three points whose middle one was released already.
void releaseMarkedLineWithAFreedSlot() {
    _ScanLine<double> line(0);
    auto* freed = new Plain();
    line.points = {new Plain(), freed, new Plain()};
    delete freed;
    line.markPlainPoints(sizeof(Plain));
}

TEST(ScanPointPoolDeathTest, AMarkedLineStopsOnASlotReleasedTwice) {
    // The sanitised build stops on reading the released point.
    EXPECT_DEATH(releaseMarkedLineWithAFreedSlot(), "slot released twice|use-after-poison");
}

// GCC says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZELM_TEST_CHECKS_PLAIN_RELEASE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELM_TEST_CHECKS_PLAIN_RELEASE 1
#endif
#endif

#if defined(ZELM_TEST_CHECKS_PLAIN_RELEASE)
// Releases a marked line that also holds the given point.
void releaseMarkedLineWith(_ScanPoint<double>* point) {
    _ScanLine<double> line(0);
    line.points = {new Plain(), point};
    line.markPlainPoints(sizeof(Plain));
}

_ScanPoint<double>* plainWithList() {
    auto* point = new Plain();
    point->ensureExtensionList(nullptr);
    return point;
}

// The sanitised build reads every point of a marked line before it frees the slots.
TEST(ScanPointPoolDeathTest, AMarkedLineStopsOnAPointThatIsNotPlain) {
    EXPECT_DEATH(releaseMarkedLineWith(new Counted()), "released as plain is not");
    EXPECT_DEATH(releaseMarkedLineWith(plainWithList()), "released as plain is not");
}
#endif

} // namespace
} // namespace ZELM
