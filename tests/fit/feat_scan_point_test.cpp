/*
 * Tests how _FeatScanPoint is built and copied, and how the builders turn a plain scan set or
 * surface into one made of fit points. The point test follows one extension item from a source
 * point to a fit point and then to a copy of it. The source is destroyed in between, so the data
 * must survive in a separate list. The set tests build a plain set with makeScanSet and then alter
 * it by adding a frame without a line and setting frame data. They check that _makeFeatScanSet
 * keeps only the frames that have lines, resets frame data, and puts points at the requested
 * level.
 */
#include "fit/feat_scan_point.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/scan_frame.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmscan/scan_sync.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// Reads the value stored under ScanPointExtDataKey; used only on points known to carry such an
// item.
double extData(const _ScanPoint<double>& point) {
    const ExtensionItemHandle handle = point.extensionList()->findItem(ScanPointExtDataKey);
    return dynamic_cast<ScanPointExtData<double>*>(handle.getBody())->getData();
}

TEST(FeatScanPoint, BuiltFromAScanPointAtLevelOneWithItsOwnExtensionList) {
    auto source = std::make_unique<_ScanPoint<double>>(1.5, -2.5, 300000.25);
    source->ensureExtensionList(nullptr);
    ScanPointExtData<double>* item = ScanPointExtData<double>::create();
    item->setData(42.0);
    source->extensionList()->addItem(item);

    // Building from a plain scan point gives level 1 and residual 0, as checked next.
    _FeatScanPoint<double> point(*source);
    EXPECT_EQ(point.level, 1);
    EXPECT_EQ(point.residual, 0.0f);
    EXPECT_EQ(point.getPoint().getCoordinates(), MathVector(1.5, -2.5, 300000.25));
    ASSERT_NE(point.extensionList(), nullptr);
    EXPECT_NE(point.extensionList(), source->extensionList());
    source.reset();
    EXPECT_EQ(extData(point), 42.0);

    point.level = 77;
    point.residual = 3.25f;
    // Copying a fit point keeps its level and residual but gives the copy a separate extension
    // list holding the same data.
    const _FeatScanPoint<double> copy(point);
    EXPECT_EQ(copy.level, 77);
    EXPECT_EQ(copy.residual, 3.25f);
    EXPECT_NE(copy.extensionList(), point.extensionList());
    EXPECT_EQ(extData(copy), 42.0);

    // A source without an extension list gives a fit point without one.
    const _FeatScanPoint<double> bare(_ScanPoint<double>(0, 0, 0));
    EXPECT_EQ(bare.extensionList(), nullptr);
}

TEST(MakeFeatScanSet, CopiesLinesIntoFreshFramesOfFitPoints) {
    auto plain = makeScanSet(
        {{{MathVector(1, 2, 3), MathVector(4, 5, 6)}, {MathVector(7, 8, 9)}}, {{MathVector(-1, -2, -3)}}});
    // A frame without a line in the middle of the first surface, and frame data the copy must not keep.
    _ScanSurface<double>& first = *plain->surfaces[0];
    // complete is cleared around addFrame and set back to 1, so the copy's complete value is
    // checked against a surface marked complete.
    first.complete = 0;
    first.addFrame(new _ScanFrame<double>());
    first.complete = 1;
    // The added frame sat at index 2; after the swap the empty frame is at index 1, between the
    // two frames that have lines.
    std::swap(first.frames[1], first.frames[2]);
    // Frame data the copy must not keep. Only the line's rectified flag must carry over, as
    // checked at 501.
    first.frames[0]->index = 17;
    first.frames[0]->state = POSITIONED;
    first.frames[0]->transform = MathMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(5, 6, 7));
    first.frames[0]->getScanLine()->IsRectified = true;

    std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*plain, 100));
    ASSERT_EQ(copy->surfaces.size(), 2u);
    const _ScanSurface<double>& s = *copy->surfaces[0];
    EXPECT_EQ(s.complete, 1);
    // Of the three source frames, only the two with lines are copied.
    ASSERT_EQ(s.frames.size(), 2u);
    for (const _ScanFrame<double>* frame : s.frames) {
        EXPECT_EQ(frame->index, 0);
        EXPECT_EQ(frame->state, EMPTY);
        // Each copied frame gets a fresh transform: non-singular with zero translation, unlike the
        // source's translation (5, 6, 7).
        EXPECT_FALSE(frame->transform.isSingular());
        EXPECT_EQ(frame->transform.getTranslation(), MathVector());
        EXPECT_EQ(frame->getSync()->getState(), FULL);
    }
    EXPECT_TRUE(s.frames[0]->getScanLine()->IsRectified);
    EXPECT_FALSE(s.frames[1]->getScanLine()->IsRectified);

    // Points come out in surface, then frame, then line order, which the expected list follows:
    // two points, then one, then the second surface's one.
    const std::vector<_FeatScanPoint<double>*> points = fitPoints(*copy);
    ASSERT_EQ(points.size(), 4u);
    const MathVector expected[] = {MathVector(1, 2, 3), MathVector(4, 5, 6), MathVector(7, 8, 9),
                                   MathVector(-1, -2, -3)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_NE(points[i], nullptr);
        EXPECT_EQ(points[i]->getPoint().getCoordinates(), expected[i]);
        EXPECT_EQ(points[i]->level, 100);
        EXPECT_EQ(points[i]->residual, 0.0f);
    }
}

// The copy of a line whose points have no extension list is released without reading its points; a
// line with one point that has a list is not, and that copy's list is deleted with it (the sanitised
// build finds a list left behind or a point released as plain that is not).
TEST(MakeFeatScanSet, CopiesOfExtensionListsGoWithTheirPoints) {
    auto source = makeScanSet({{{MathVector(1, 2, 3), MathVector(4, 5, 6)}, {MathVector(7, 8, 9)}}});
    _ScanPoint<double>& withList = *source->surfaces[0]->frames[1]->getScanLine()->points[0];
    withList.ensureExtensionList(nullptr);
    ScanPointExtData<double>* item = ScanPointExtData<double>::create();
    item->setData(7.5);
    withList.extensionList()->addItem(item);
    // Two rounds from the same source: if a copy shared the source's list, releasing the first
    // copy would delete it and the second round would fail.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*source, 100));
        const std::vector<_FeatScanPoint<double>*> points = fitPoints(*copy);
        ASSERT_EQ(points.size(), 3u);
        // Copy point 0 comes from a source point with no list; copy point 2 is frame 1's first
        // point, the one given a list.
        EXPECT_EQ(points[0]->extensionList(), nullptr);
        ASSERT_NE(points[2]->extensionList(), nullptr);
        EXPECT_EQ(extData(*points[2]), 7.5);
    }
}

// A surface whose frames have no lines gives a copy with no frames, and complete is 0 even though
// the source was marked complete.
TEST(MakeFeatScanSurface, SurfaceWithoutLinesGivesAnEmptyIncompleteCopy) {
    _ScanSurface<double> surface(0);
    surface.addFrame(new _ScanFrame<double>());
    surface.addFrame(new _ScanFrame<double>());
    surface.complete = 1;
    std::unique_ptr<_ScanSurface<double>> copy(_makeFeatScanSurface(surface, 5));
    EXPECT_TRUE(copy->frames.empty());
    EXPECT_EQ(copy->complete, 0);
}

} // namespace
