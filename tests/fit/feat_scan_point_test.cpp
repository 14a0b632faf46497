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
    const _FeatScanPoint<double> copy(point);
    EXPECT_EQ(copy.level, 77);
    EXPECT_EQ(copy.residual, 3.25f);
    EXPECT_NE(copy.extensionList(), point.extensionList());
    EXPECT_EQ(extData(copy), 42.0);

    const _FeatScanPoint<double> bare(_ScanPoint<double>(0, 0, 0));
    EXPECT_EQ(bare.extensionList(), nullptr);
}

TEST(MakeFeatScanSet, CopiesLinesIntoFreshFramesOfFitPoints) {
    auto plain = makeScanSet(
        {{{MathVector(1, 2, 3), MathVector(4, 5, 6)}, {MathVector(7, 8, 9)}}, {{MathVector(-1, -2, -3)}}});
    // A frame without a line in the middle of the first surface, and frame data the copy must not keep.
    _ScanSurface<double>& first = *plain->surfaces[0];
    first.complete = 0;
    first.addFrame(new _ScanFrame<double>());
    first.complete = 1;
    std::swap(first.frames[1], first.frames[2]);
    first.frames[0]->index = 17;
    first.frames[0]->state = POSITIONED;
    first.frames[0]->transform = MathMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(5, 6, 7));
    first.frames[0]->getScanLine()->IsRectified = true;

    std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*plain, 100));
    ASSERT_EQ(copy->surfaces.size(), 2u);
    const _ScanSurface<double>& s = *copy->surfaces[0];
    EXPECT_EQ(s.complete, 1);
    ASSERT_EQ(s.frames.size(), 2u);
    for (const _ScanFrame<double>* frame : s.frames) {
        EXPECT_EQ(frame->index, 0);
        EXPECT_EQ(frame->state, EMPTY);
        EXPECT_FALSE(frame->transform.isSingular());
        EXPECT_EQ(frame->transform.getTranslation(), MathVector());
        EXPECT_EQ(frame->getSync()->getState(), FULL);
    }
    EXPECT_TRUE(s.frames[0]->getScanLine()->IsRectified);
    EXPECT_FALSE(s.frames[1]->getScanLine()->IsRectified);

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
