/*
 * Tests the scan data model: lines of points, frames that may lack a line, surfaces that can fill
 * up over time, and sets of surfaces. Helpers build a fixed two-surface set, and a Recorder
 * captures where the cursor stands at each point of a forEachPoint walk. Later tests cover surface
 * indexing and its waits for missing frames on incomplete surfaces, driven by a scripted sync
 * object instead of a filling thread. The remaining tests cover ScanPosition arithmetic, range
 * erase, deep copies, selection by copyInVolume, and the point pool's handling of derived point
 * sizes and runs of slots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/geo_sphere.h"
#include "core/geo_sphere_vol.h"
#include "errors/rv_exception.h"
#include "core/scan_cursor.h"
#include "core/scan_point_pool.h"
#include "core/scan_set.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {
namespace {

using Point = std::array<double, 3>;

// This is the full what() text of a surface range error: each class in the exception chain, each
// followed by its message, separated by newline-tab.
const std::string rangeText =
    "class ZELM::ERVException\n\tclass ZELM::EScanException\n\tIndex out of range.\n\t"
    "class ZELM::EScanSurfaceRangeException\n\tIndex out of range.\n\t";

// The line is sized to the given points, and the coordinates are written into the points its
// constructor made. The raw pointer is returned for setScanLine.
_ScanLine<double>* makeLine(const std::vector<Point>& points) {
    auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        line->points[i]->position().setCoordinates(points[i][0], points[i][1], points[i][2]);
    return line;
}

// A frame with a line of the given points, or without a line when `points` is null.
_ScanFrame<double>* makeFrame(const std::vector<Point>* points) {
    auto* frame = new _ScanFrame<double>();
    if (points != nullptr)
        frame->setScanLine(makeLine(*points));
    return frame;
}

// Each null entry gives a frame without a line. complete is set after the frames are added, since
// addFrame on a complete surface throws. Pass false to get a surface whose at() and begin() can
// wait.
_ScanSurface<double>* makeSurface(const std::vector<const std::vector<Point>*>& lines, bool complete = true) {
    auto* surface = new _ScanSurface<double>();
    for (const auto* line : lines)
        surface->addFrame(makeFrame(line));
    surface->complete = complete ? 1 : 0;
    return surface;
}

// The x values 1 to 6 are distinct and rise in walk order, so a recorded x identifies the visited
// point. The three lines hold 2 + 1 + 3 = 6 points.
const std::vector<Point> lineA = {{1, 0, 0}, {2, 0, 0}};
const std::vector<Point> lineB = {{3, 0, 0}};
const std::vector<Point> lineC = {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}};

// Two surfaces; the first has a frame without a line between two lines.
std::unique_ptr<_ScanSet<double>> makeSet() {
    // Walk order: surface 0 gives x 1 and 2 from frame 0, skips frame 1, and gives x 3 from frame
    // 2. Surface 1 gives x 4, 5 and 6 from its single frame.
    auto set = std::make_unique<_ScanSet<double>>(0);
    set->surfaces.push_back(makeSurface({&lineA, nullptr, &lineB}));
    set->surfaces.push_back(makeSurface({&lineC}));
    return set;
}

// A snapshot of the cursor's fields at callback time, plus the point's x, so tests can check where
// the walk stood at each visit.
struct Visit {
    _ScanSet<double>* scanSet;
    _ScanSurface<double>* surface;
    _ScanFrame<double>* frame;
    _ScanPoint<double>* point;
    double x;
};

struct Recorder {
    std::vector<Visit> visits;
    // Dereferences cursor.point, so this relies on the walk setting point before each call.
    void visit(ScanCursor& cursor) {
        visits.push_back(
            {cursor.scanSet, cursor.surface, cursor.frame, cursor.point, cursor.point->position()[0]});
    }
};

// Returns the count forEachPoint reports. It works on a set, a surface or a frame.
int walk(_ScanContainer<double>& container, Recorder& recorder, ScanCursor& cursor) {
    return container.forEachPoint(ScanPointCallback(recorder, &Recorder::visit), cursor);
}

// After a walk, tests expect every cursor field to be back to null.
void expectCursorEmpty(const ScanCursor& cursor) {
    EXPECT_EQ(cursor.scanSet, nullptr);
    EXPECT_EQ(cursor.surface, nullptr);
    EXPECT_EQ(cursor.frame, nullptr);
    EXPECT_EQ(cursor.point, nullptr);
}

// A default line starts with 16 points at the origin, and none of them has an extension list.
TEST(ScanLine, DefaultHoldsSixteenPointsAtTheOrigin) {
    _ScanLine<double> line;
    ASSERT_EQ(line.points.size(), 16u);
    for (const auto* point : line.points) {
        EXPECT_EQ(point->getPoint()[0], 0.0);
        EXPECT_EQ(point->getPoint()[1], 0.0);
        EXPECT_EQ(point->getPoint()[2], 0.0);
        EXPECT_EQ(point->extensionList(), nullptr);
    }
    EXPECT_FALSE(line.IsRectified);
}

// The points vector can be edited directly: deleting and erasing one point, then appending a new
// one, keeps the count at 1000.
TEST(ScanLine, SinglePointsCanBeDeletedAndReplaced) {
    _ScanLine<double> line(1000);
    delete line.points[500];
    line.points.erase(line.points.begin() + 500);
    line.points.push_back(new _ScanPoint<double>(7, 8, 9));
    EXPECT_EQ(line.points.size(), 1000u);
    EXPECT_EQ(line.points.back()->getPoint()[2], 9.0);
}

TEST(ScanWalk, VisitsPointsInOrderAndPassesOverFramesWithoutLine) {
    auto set = makeSet();
    Recorder recorder;
    ScanCursor cursor;
    EXPECT_EQ(walk(*set, recorder, cursor), 6);
    expectCursorEmpty(cursor);

    ASSERT_EQ(recorder.visits.size(), 6u);
    const std::array<double, 6> xs = {1, 2, 3, 4, 5, 6};
    const std::array<int, 6> surfaceOf = {0, 0, 0, 1, 1, 1};
    // The third visit (x 3) is in frame 2, because frame 1 has no line and is passed over.
    const std::array<int, 6> frameOf = {0, 0, 2, 0, 0, 0};
    const std::array<int, 6> pointOf = {0, 1, 0, 0, 1, 2};
    for (std::size_t i = 0; i < 6; ++i) {
        const Visit& v = recorder.visits[i];
        _ScanSurface<double>* surface = set->surfaces[surfaceOf[i]];
        EXPECT_EQ(v.x, xs[i]) << i;
        EXPECT_EQ(v.scanSet, set.get()) << i;
        EXPECT_EQ(v.surface, surface) << i;
        EXPECT_EQ(v.frame, surface->frames[frameOf[i]]) << i;
        EXPECT_EQ(v.point, v.frame->getScanLine()->points[pointOf[i]]) << i;
    }
}

// Walks started below the set level leave cursor.scanSet null. Visits accumulate across the three
// walks: 3 + 0 + 3 = 6.
TEST(ScanWalk, EveryLevelCountsItsOwnPoints) {
    auto set = makeSet();
    Recorder recorder;
    ScanCursor cursor;
    EXPECT_EQ(walk(*set->surfaces[0], recorder, cursor), 3);
    EXPECT_EQ(walk(*set->surfaces[0]->frames[1], recorder, cursor), 0);
    EXPECT_EQ(walk(*set->surfaces[1]->frames[0], recorder, cursor), 3);
    EXPECT_EQ(recorder.visits.size(), 6u);
    EXPECT_EQ(recorder.visits.front().scanSet, nullptr);
    expectCursorEmpty(cursor);
}

// Covers both a surface whose frames all lack a line and a surface with no frames.
TEST(ScanWalk, FramesWithoutLinesNeverCallTheFunctor) {
    _ScanSet<double> set(0);
    set.surfaces.push_back(makeSurface({nullptr, nullptr}));
    set.surfaces.push_back(makeSurface({}));
    Recorder recorder;
    ScanCursor cursor;
    EXPECT_EQ(walk(set, recorder, cursor), 0);
    EXPECT_TRUE(recorder.visits.empty());
    expectCursorEmpty(cursor);
}

// A default frame has index 0, state EMPTY and a zero translation.
TEST(ScanFrame, GetScanLineWithoutLineThrows) {
    _ScanFrame<double> frame;
    EXPECT_THROW(frame.getScanLine(), EScanFrameNoScanLine);
    EXPECT_EQ(frame.index, 0);
    EXPECT_EQ(frame.state, EMPTY);
    EXPECT_EQ(frame.transform.getTranslation(), MathVector());
}

// On a complete empty surface, begin() equals end() at index 0 without waiting.
TEST(ScanSurface, EmptyCompleteSurfaceBeginsAtItsEnd) {
    _ScanSurface<double> surface;
    surface.complete = 1;
    EXPECT_TRUE(surface.begin() == surface.end());
    EXPECT_EQ(surface.end().index(), 0);
}

TEST(ScanSurface, AtRejectsIndicesOutsideTheFrames) {
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA, &lineB}));
    EXPECT_EQ(surface->at(1), surface->frames[1]);
    // Indices 2 and 3 lie past the two frames and -1 lies before them. ADD_FAILURE reports any
    // index that did not throw.
    for (int index : {2, 3, -1}) {
        try {
            surface->at(index);
            ADD_FAILURE() << index;
        } catch (const EScanSurfaceRangeException& e) {
            EXPECT_EQ(e.what(), rangeText) << index;
        }
    }
}

// addFrame on a complete surface throws without taking the frame, so the unique_ptr still deletes
// it and the surface keeps its one frame.
TEST(ScanSurface, AddFrameToCompleteSurfaceLeavesTheFrameWithTheCaller) {
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA}));
    auto frame = std::make_unique<_ScanFrame<double>>();
    try {
        surface->addFrame(frame.get());
        ADD_FAILURE();
    } catch (const EScanSurfaceComplete& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "class ZELM::ERVException\n\tclass ZELM::EScanException\n\tCan't modify a completed surface.\n\t"
            "class ZELM::EScanSurfaceComplete\n\tCan't modify a completed surface.\n\t");
    }
    EXPECT_EQ(surface->size(), 1);
}

// On one thread nothing can add the frame a walk waits for: every wait ends in an error.
TEST(ScanSurfaceWait, WaitsOnAnIncompleteSurfaceRaiseInsteadOfHanging) {
    std::unique_ptr<_ScanSurface<double>> empty(makeSurface({}, false));
    // On an empty incomplete surface, begin() needs frame 0, which cannot arrive on this thread.
    EXPECT_THROW(empty->begin(), EScanSurfaceRangeException);
    EXPECT_THROW(empty->at(0), EScanSurfaceRangeException);

    std::unique_ptr<_ScanSurface<double>> partial(makeSurface({&lineA, &lineB}, false));
    // A frame that is already present is returned without waiting, even on an incomplete surface.
    EXPECT_EQ(partial->at(1), partial->frames[1]);
    EXPECT_THROW(partial->at(2), EScanSurfaceRangeException);
    EXPECT_THROW(partial->waitForFrame(5), EScanSurfaceRangeException);
    EXPECT_THROW(partial->begin() + 3, EScanSurfaceRangeException);

    // Moving onto the end position never waits.
    ScanPosition position = partial->begin();
    // With two frames, two steps from index 0 reach index 2, which is the end. A third step would
    // need frame 2, so it throws and leaves the index at 2.
    position++;
    ++position;
    EXPECT_TRUE(position == partial->end());
    EXPECT_THROW(++position, EScanSurfaceRangeException);
    EXPECT_EQ(position.index(), 2);
}

// Stands in for a filling thread: each wait runs `onWait`, as if another thread had changed the surface.
class ScriptedSync : public ScanSurfaceSyncInterface {
public:
    ScriptedSync(const _ScanSurface<double>* surface, std::function<void()> onWait)
        : surface_(surface), onWait_(std::move(onWait)) {}
    const _ScanSurface<double>* getSurface() const override { return surface_; }
    void beginTeardown() override {}
    void endTeardown() override {}
    void wait() override {
        ++waits;
        onWait_();
    }
    void signal() override {}
    void lockRead() override {}
    void unlockRead() override {}
    void lockWrite() override {}
    void unlockWrite() override {}
    int waits = 0;

private:
    const _ScanSurface<double>* surface_;
    std::function<void()> onWait_;
};

// Deletes the surface's current sync object before installing the scripted one in its place.
ScriptedSync& installSync(_ScanSurface<double>& surface, std::function<void()> onWait) {
    delete surface.sync;
    auto* sync = new ScriptedSync(&surface, std::move(onWait));
    surface.sync = sync;
    return *sync;
}

TEST(ScanSurfaceWait, WaitsUntilTheFrameArrives) {
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA}, false));
    // Each wait appends one frame holding lineB.
    ScriptedSync& sync = installSync(*surface, [&] { surface->frames.push_back(makeFrame(&lineB)); });
    // The surface starts with one frame, so at(3) waits three times, adding frames 1, 2 and 3.
    _ScanFrame<double>* const third = surface->at(3);
    EXPECT_EQ(third, surface->frames[3]);
    EXPECT_EQ(sync.waits, 3);
    EXPECT_EQ((surface->begin() + 6).index(), 6); // waits for frames 4, 5 and 6
    EXPECT_EQ(surface->size(), 7);
    EXPECT_EQ(sync.waits, 6);
    EXPECT_TRUE(surface->begin() + 7 == surface->end()); // the end position itself never waits
    EXPECT_EQ(sync.waits, 6);
}

TEST(ScanSurfaceWait, AWaitThatChangesNothingOrCompletesTheSurfaceEndsTheWalk) {
    std::unique_ptr<_ScanSurface<double>> idle(makeSurface({&lineA}, false));
    ScriptedSync& idleSync = installSync(*idle, [] {});
    // A wait that adds nothing throws after one wait instead of looping.
    EXPECT_THROW(idle->at(2), EScanSurfaceRangeException);
    EXPECT_EQ(idleSync.waits, 1);

    std::unique_ptr<_ScanSurface<double>> finished(makeSurface({&lineA}, false));
    // Completing the surface during the wait also ends it with a range error, as frame 2 can then
    // never come.
    installSync(*finished, [&] { finished->complete = 1; });
    EXPECT_THROW(finished->waitForFrame(2), EScanSurfaceRangeException);
}

TEST(ScanPosition, MovesAndCompares) {
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA, &lineB, &lineC}));
    ScanPosition p = surface->begin();
    // Post-increment returns the old index 0. From index 1, p + 2 gives 3, which is the end of
    // this three-frame surface.
    EXPECT_EQ((p++).index(), 0);
    EXPECT_EQ(p.index(), 1);
    EXPECT_EQ((p + 2).index(), 3);
    EXPECT_TRUE(p + 2 == surface->end());
    EXPECT_EQ((p - 1).index(), 0);
    EXPECT_EQ((p--).index(), 1);
    EXPECT_EQ(p.index(), 0);
    std::unique_ptr<_ScanSurface<double>> other(makeSurface({&lineA}));
    // Positions on different surfaces compare unequal even at the same index.
    EXPECT_FALSE(surface->begin() == other->begin());
}

// Erases the half-open range [first, last). The first points of the three lines are at x 1, 3 and
// 4, so "middle" (1, 2) removes the lineB frame and leaves {1, 4}.
struct EraseCase {
    const char* name;
    int first;
    int last;
    std::vector<double> remaining; // x of the first point of each frame left
};

class ScanSurfaceErase : public testing::TestWithParam<EraseCase> {};

TEST_P(ScanSurfaceErase, RemovesTheRangeAndClosesTheGap) {
    const EraseCase& c = GetParam();
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA, &lineB, &lineC}));
    // erase returns a position at first, which is where the following frames now begin.
    const ScanPosition result =
        surface->erase(ScanPosition(surface.get(), c.first), ScanPosition(surface.get(), c.last));
    EXPECT_TRUE(result == ScanPosition(surface.get(), c.first));
    ASSERT_EQ(surface->frames.size(), c.remaining.size());
    for (std::size_t i = 0; i < c.remaining.size(); ++i)
        EXPECT_EQ(surface->frames[i]->getScanLine()->points[0]->getPoint()[0], c.remaining[i]);
}

// The lambda uses each case's name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Ranges, ScanSurfaceErase,
                         testing::Values(EraseCase{"all", 0, 3, {}}, EraseCase{"middle", 1, 2, {1, 4}},
                                         EraseCase{"none", 1, 1, {1, 3, 4}}, EraseCase{"tail", 2, 3, {1, 3}}),
                         [](const auto& info) { return info.param.name; });

TEST(ScanSurfaceEraseBounds, BadBoundsThrowAndChangeNothing) {
    std::unique_ptr<_ScanSurface<double>> surface(makeSurface({&lineA, &lineB, &lineC}));
    // The cases are a reversed range, a negative first, last past the three frames, and both past
    // the end. Each must throw with all three frames kept.
    const std::array<std::pair<int, int>, 4> bad = {{{2, 1}, {-1, 2}, {0, 4}, {4, 4}}};
    for (const auto& [first, last] : bad) {
        EXPECT_THROW(surface->erase(ScanPosition(surface.get(), first), ScanPosition(surface.get(), last)),
                     EScanSurfaceRangeException)
            << first << " " << last;
        EXPECT_EQ(surface->size(), 3);
    }
    // Erasing everything returns position 0 and empties the surface.
    EXPECT_TRUE(surface->erase(surface->beginUnsynchronized(), surface->end()) ==
                ScanPosition(surface.get(), 0));
    EXPECT_EQ(surface->size(), 0);
}

ScanPointExtData<double>* extData(double value) {
    auto* item = ScanPointExtData<double>::create();
    item->setData(value);
    return item;
}

// Finds the item by key and casts the body to ScanPointExtData; the reference cast throws
// std::bad_cast if the body is another type.
double extDataOf(const ExtensionInterface& holder) {
    return dynamic_cast<ScanPointExtData<double>&>(*holder.findItem(ScanPointExtDataKey).getBody()).getData();
}

class CountedAttachment : public ScanFrameAttachment {
public:
    explicit CountedAttachment(int value) : value(value) {}
    // clone adds one to value, so a copy holding 2 shows that the attachment was cloned rather
    // than shared.
    ScanFrameAttachment* clone() const override { return new CountedAttachment(value + 1); }
    int value;
};

TEST(ScanCopy, FrameCopyIsDeepWithItsOwnSyncObject) {
    _ScanFrame<double> source;
    source.index = 7;
    source.state = POSITIONED;
    source.transform.setTranslation(MathVector(1, 2, 3));
    source.addItem(extData(1.5));
    source.setScanLine(makeLine(lineC));
    source.getScanLine()->IsRectified = true;
    source.getScanLine()->addItem(extData(2.5));
    // Points start without an extension list, so one is created before adding an item.
    source.getScanLine()->points[1]->ensureExtensionList(nullptr);
    source.getScanLine()->points[1]->addItem(extData(3.5));
    source.setAttachment(new CountedAttachment(1));

    _ScanFrame<double> copy(source);
    EXPECT_EQ(copy.index, 7);
    EXPECT_EQ(copy.state, POSITIONED);
    EXPECT_EQ(copy.transform.getTranslation(), MathVector(1, 2, 3));
    EXPECT_EQ(extDataOf(copy), 1.5);
    EXPECT_NE(copy.getSync(), nullptr);
    EXPECT_NE(copy.getSync(), source.getSync());
    ASSERT_NE(copy.getAttachment(), nullptr);
    EXPECT_EQ(dynamic_cast<CountedAttachment&>(*copy.getAttachment()).value, 2);

    const _ScanLine<double>& line = *copy.getScanLine();
    EXPECT_NE(&line, source.getScanLine());
    EXPECT_TRUE(line.IsRectified);
    EXPECT_EQ(extDataOf(line), 2.5);
    ASSERT_EQ(line.points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const _ScanPoint<double>* original = source.getScanLine()->points[i];
        EXPECT_NE(line.points[i], original);
        EXPECT_EQ(line.points[i]->getPoint()[0], original->getPoint()[0]);
    }
    // A point without a list stays without one in the copy, while a point with a list gets a
    // separate list holding the same item.
    EXPECT_EQ(line.points[0]->extensionList(), nullptr);
    ASSERT_NE(line.points[1]->extensionList(), nullptr);
    EXPECT_NE(line.points[1]->extensionList(), source.getScanLine()->points[1]->extensionList());
    EXPECT_EQ(extDataOf(*line.points[1]), 3.5);
}

TEST(ScanCopy, SetCopyOwnsNewSurfacesFramesAndPoints) {
    auto set = makeSet();
    _ScanSet<double> copy(*set);
    ASSERT_EQ(copy.surfaces.size(), 2u);
    EXPECT_NE(copy.surfaces[0], set->surfaces[0]);
    EXPECT_NE(copy.surfaces[0]->sync, set->surfaces[0]->sync);
    EXPECT_EQ(copy.surfaces[0]->complete, 1);
    EXPECT_FALSE(copy.surfaces[0]->frames[1]->hasScanLine());
    // Deleting the original before walking the copy shows the copy depends on none of the
    // original's surfaces, frames or points.
    set.reset();
    Recorder recorder;
    ScanCursor cursor;
    EXPECT_EQ(walk(copy, recorder, cursor), 6);
    EXPECT_EQ(recorder.visits[5].x, 6.0);
}

TEST(ScanPoint, EnsureExtensionListCreatesOnlyWhenMissing) {
    ExtensionList initial;
    initial.addItem(extData(4.5));
    _ScanPoint<double> point;
    // When the point has no list, ensureExtensionList creates a new list holding the items of the
    // given one and returns null. Once a list exists, it returns that list and ignores the
    // argument.
    EXPECT_EQ(point.ensureExtensionList(&initial), nullptr);
    ExtensionList* list = point.extensionList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, &initial);
    EXPECT_EQ(extDataOf(point), 4.5);
    EXPECT_EQ(point.ensureExtensionList(nullptr), list);
    EXPECT_EQ(point.extensionList(), list);
}

class ScanCopyInVolume : public testing::Test {
protected:
    // Gives frame 0 of surface 0 a non-default index, state, translation, frame item and point
    // item, so the tests can see which of them a selection carries over.
    void SetUp() override {
        set = makeSet();
        _ScanFrame<double>* frame = set->surfaces[0]->frames[0];
        frame->index = 9;
        frame->state = FULL;
        frame->transform.setTranslation(MathVector(5, 5, 5));
        frame->addItem(extData(1.0));
        frame->getScanLine()->points[0]->ensureExtensionList(nullptr);
        frame->getScanLine()->points[0]->addItem(extData(8.0));
    }

    static _GeoSphereVol<double> sphere(double x, double radius) {
        // A sphere centred at (x, 0, 0).
        return _GeoSphereVol<double>(_GeoSphere<double>(_GeoPoint<double>(x, 0, 0), radius));
    }

    static std::vector<double> xs(_ScanSet<double>& selected) {
        Recorder recorder;
        ScanCursor cursor;
        walk(selected, recorder, cursor);
        std::vector<double> result;
        for (const Visit& v : recorder.visits)
            result.push_back(v.x);
        return result;
    }

    std::unique_ptr<_ScanSet<double>> set;
};

TEST_F(ScanCopyInVolume, KeepsThePointsInsideInNewDefaultFrames) {
    // The sphere centred at 1.5 with radius 1 spans x 0.5 to 2.5, so only x 1 and 2 (lineA) are
    // inside. The new frame has default fields, but the first point keeps its item 8.0 as a new
    // point object.
    std::unique_ptr<_ScanSet<double>> selected(set->copyInVolume(sphere(1.5, 1.0), true));
    EXPECT_EQ(xs(*selected), (std::vector<double>{1, 2}));
    ASSERT_EQ(selected->surfaces.size(), 1u);
    const _ScanSurface<double>& surface = *selected->surfaces[0];
    EXPECT_EQ(surface.complete, 1);
    ASSERT_EQ(surface.size(), 1);
    const _ScanFrame<double>& frame = *surface.frames[0];
    EXPECT_EQ(frame.index, 0);
    EXPECT_EQ(frame.state, EMPTY);
    EXPECT_EQ(frame.transform.getTranslation(), MathVector());
    EXPECT_TRUE(frame.extensionList().empty());
    EXPECT_FALSE(frame.getScanLine()->IsRectified);
    EXPECT_EQ(extDataOf(*frame.getScanLine()->points[0]), 8.0);
    EXPECT_NE(frame.getScanLine()->points[0], set->surfaces[0]->frames[0]->getScanLine()->points[0]);
}

TEST_F(ScanCopyInVolume, OutsideSelectionKeepsTheRest) {
    // Outside the same sphere lie x 3 to 6. Surface 0 keeps only the lineB frame.
    std::unique_ptr<_ScanSet<double>> selected(set->copyInVolume(sphere(1.5, 1.0), false));
    EXPECT_EQ(xs(*selected), (std::vector<double>{3, 4, 5, 6}));
    ASSERT_EQ(selected->surfaces.size(), 2u);
    EXPECT_EQ(selected->surfaces[0]->size(), 1); // the frame without a line and the emptied one are gone
}

TEST_F(ScanCopyInVolume, NothingInsideGivesASetWithoutSurfaces) {
    // A sphere far from every point selects nothing, and empty surfaces are not kept.
    std::unique_ptr<_ScanSet<double>> selected(set->copyInVolume(sphere(100.0, 1.0), true));
    EXPECT_TRUE(selected->surfaces.empty());
}

// Tagged is larger than the base point. Mixing 3000 allocations of both sizes must keep each even
// point's x and each Tagged's default field.
TEST(ScanPointPool, DerivedPointsOfOtherSizesShareThePool) {
    struct Tagged : _ScanPoint<double> {
        float residual = 0.5f;
        int level = 3;
    };
    std::vector<_ScanPoint<double>*> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(i % 2 ? static_cast<_ScanPoint<double>*>(new Tagged())
                               : new _ScanPoint<double>(i, 0, 0));
    for (std::size_t i = 0; i < points.size(); i += 2)
        EXPECT_EQ(points[i]->getPoint()[0], static_cast<double>(i));
    EXPECT_EQ(static_cast<Tagged*>(points[1])->level, 3);
    for (auto* point : points)
        delete point;
}

// A run takes the freed slots first, then carves the rest, across chunk ends; every slot is distinct,
// writable and released on its own (the sanitised build checks each byte).
TEST(ScanPointPool, RunsReuseFreedSlotsThenCarveAcrossChunks) {
    constexpr std::size_t size = sizeof(_ScanPoint<double>);
    std::vector<void*> freed(5);
    // Five slots are taken and released first. The run of 60000 below must hand those five back
    // among its first five slots.
    ScanPointPool::allocateRun(size, freed.size(), freed.data());
    for (void* slot : freed)
        ScanPointPool::release(slot, size);
    // More than one chunk holds, so the carving crosses at least one chunk end.
    std::vector<void*> slots(60000);
    ScanPointPool::allocateRun(size, slots.size(), slots.data());
    for (std::size_t i = 0; i < freed.size(); ++i)
        EXPECT_NE(std::find(slots.begin(), slots.begin() + 5, freed[i]), slots.begin() + 5) << i;
    std::vector<void*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, any two equal neighbours would be a slot handed out twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (std::size_t i = 0; i < slots.size(); ++i)
        std::memset(slots[i], int(i & 0xff), size);
    for (void* slot : slots)
        ScanPointPool::release(slot, size);
}

} // namespace
} // namespace ZELM
