// A view holds points of a scan without owning them: a robust plane fit on the view of the points a walk
// selected gives what it gives on the whole scan, and the scan's points outlive the view.
#include "fit/fit_point_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/fit_point_walk.h"
#include "fit/robust_plane_fit.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// A tilted plane far from the origin with a few spikes; every third point is below the fits' level.
Lines spikedPlane() {
    Lines lines;
    for (int l = 0; l < 12; ++l) {
        Points line;
        for (int i = 0; i < 40; ++i) {
            const double x = 150.0 * i, y = 200.0 * l;
            const double spike = (l * 40 + i) % 37 == 5 ? 60.0 : 0.0;
            line.push_back(MathVector(250000.0 + x, -80000.0 + y,
                                      400000.0 + 0.3 * x - 0.2 * y + std::sin(0.7 * i + l) + spike));
        }
        lines.push_back(line);
    }
    return lines;
}

void setAsideEveryThirdPoint(const _ScanSet<double>& set) {
    int index = 0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) { point.level = index++ % 3 == 0 ? 1 : 100; });
}

TEST(FitPointView, RobustPlaneOnTheSelectedPointsIsThatOfTheWholeScan) {
    auto whole = makeFitSet(spikedPlane());
    auto viewed = makeFitSet(spikedPlane());
    setAsideEveryThirdPoint(*whole);
    setAsideEveryThirdPoint(*viewed);
    _GeoPlane<double> plane, viewPlane;
    MathStat<double> stat, viewStat;
    _robustFitPlane(*whole, plane, stat, 100, 2.0);
    {
        _FitPointView view;
        _forEachFitPoint(*viewed, [&](_FeatScanPoint<double>& point) {
            if (point.level >= 100)
                view.add(&point);
        });
        _robustFitPlane(view.set(), viewPlane, viewStat, 100, 2.0);
    }
    EXPECT_EQ(viewPlane.getNormal(), plane.getNormal());
    EXPECT_EQ(viewPlane.getPoint().getCoordinates(), plane.getPoint().getCoordinates());
    EXPECT_EQ(viewStat.getSampleSize(), stat.getSampleSize());
    EXPECT_EQ(viewStat.getOneSigmaError(), stat.getOneSigmaError());
    const std::vector<_FeatScanPoint<double>*> a = fitPoints(*whole), b = fitPoints(*viewed);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i]->level, a[i]->level) << i;
        EXPECT_EQ(b[i]->residual, a[i]->residual) << i;
    }
}

// Views that ended leave their room to later views: a later view starts empty all the same, and the
// points of the scan outlive every view that held them.
TEST(FitPointView, ALaterViewStartsEmptyAndTheScanKeepsItsPoints) {
    auto scan = makeFitSet(spikedPlane());
    const std::vector<_FeatScanPoint<double>*> points = fitPoints(*scan);
    for (int round = 0; round < 3; ++round) {
        _FitPointView first, second;
        EXPECT_TRUE(fitPoints(first.set()).empty());
        EXPECT_TRUE(fitPoints(second.set()).empty());
        first.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            first.add(points[i]);
            if (i % 2 == 0)
                second.add(points[i]);
        }
        EXPECT_EQ(fitPoints(first.set()), points);
        EXPECT_EQ(fitPoints(second.set()).size(), (points.size() + 1) / 2);
    }
    EXPECT_EQ(fitPoints(*scan), points);
    for (const _FeatScanPoint<double>* point : points) // the sanitizers catch a point freed by a view
        EXPECT_TRUE(std::isfinite(_coordinates(*point).z));
}

} // namespace
