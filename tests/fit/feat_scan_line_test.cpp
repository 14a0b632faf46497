/*
 * Checks two line helpers. _copyToFeatScanPoints builds a new line of fit points from a source
 * line, and _clearScanLine empties a line. The copy test gives only the first source point
 * extension data, then destroys the source before reading that data from the copy, so the copy
 * must hold a list of its own.
 */
#include "fit/feat_scan_line.h"

#include <gtest/gtest.h>

#include <memory>

#include "fit/feat_scan_point.h"
#include "platform/zelmscan/scan_point_ext_data.h"

using namespace ZELM;

namespace {

// Reads the value stored under ScanPointExtDataKey; callers use it only on points that were given
// such an item.
double extData(const _ScanPoint<double>& point) {
    const ExtensionItemHandle handle = point.extensionList()->findItem(ScanPointExtDataKey);
    return dynamic_cast<ScanPointExtData<double>*>(handle.getBody())->getData();
}

// A line of fit points with residuals and levels of their own, the first one tagged with ext data.
std::unique_ptr<_ScanLine<double>> fitLine() {
    auto line = std::make_unique<_ScanLine<double>>(0);
    line->IsRectified = true;
    for (int i = 0; i < 3; ++i) {
        auto* point = new _FeatScanPoint<double>(_ScanPoint<double>(i, 2.0 * i, 1e6 + i));
        point->level = 7;
        point->residual = 9.5f;
        line->points.push_back(point);
    }
    line->points[0]->ensureExtensionList(nullptr);
    ScanPointExtData<double>* item = ScanPointExtData<double>::create();
    item->setData(42.0);
    line->points[0]->extensionList()->addItem(item);
    return line;
}

TEST(CopyToFeatScanPoints, FreshFitPointsAtTheLevelWithTheirOwnExtensions) {
    auto source = fitLine();

    // Level 100 replaces each source point's level of 7, and the residual must start at 0 rather
    // than the source's 9.5.
    const auto copy = _copyToFeatScanPoints(*source, 100);

    // The rectified flag is carried over from the source line.
    EXPECT_TRUE(copy->IsRectified);
    ASSERT_EQ(copy->points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& point = dynamic_cast<const _FeatScanPoint<double>&>(*copy->points[i]);
        EXPECT_EQ(point.getPoint().getCoordinates(), MathVector(i, 2.0 * i, 1e6 + i));
        EXPECT_EQ(point.level, 100);
        EXPECT_EQ(point.residual, 0.0f);
    }
    EXPECT_NE(copy->points[0]->extensionList(), source->points[0]->extensionList());
    source.reset();
    EXPECT_EQ(extData(*copy->points[0]), 42.0);
}

TEST(ClearScanLine, DeletesThePointsAndEmptiesTheLine) {
    auto line = fitLine();
    _clearScanLine(*line);
    EXPECT_TRUE(line->points.empty());
    // A second clear on an already empty line must also leave it empty.
    _clearScanLine(*line);
    EXPECT_TRUE(line->points.empty());
}

} // namespace
