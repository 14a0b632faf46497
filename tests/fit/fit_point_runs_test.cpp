// Runs of a scan's points: a walk near an axis finds, in the same order, the points inside a cylinder
// about it that a walk over the whole scan finds, and passes over the runs far from it.
#include "fit/fit_point_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "fit/fit_point_walk.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const MathVector kOrigin(250000.0, -80000.0, 400000.0);
const MathVector kNormal(-0.3, 0.2, 1.0);

// Lines of 75 points (two full runs and a short one) on a tilted plane far from the origin, an empty
// line, and points that are not finite among the others.
Lines tiltedPlane() {
    Lines lines;
    for (int l = 0; l < 9; ++l) {
        Points line;
        for (int i = 0; i < (l == 4 ? 0 : 75); ++i) {
            const double x = 130.0 * i + 17.0 * l, y = 250.0 * l;
            line.push_back(kOrigin + MathVector(x, y, 0.3 * x - 0.2 * y));
        }
        lines.push_back(line);
    }
    lines[2][40] = MathVector(kNaN, 0.0, 0.0);
    lines[6][3] = MathVector(kOrigin.x, kOrigin.y, kInf);
    lines[7].assign(32, MathVector(kNaN, kNaN, kNaN)); // a run of no finite point
    return lines;
}

// Which runs a walk near the axis visits: none, some, or every run with a finite point.
enum class Visits { None, Some, AllFinite };

struct NearCase {
    const char* name;
    MathVector centre; // about the origin
    MathVector along;
    double radius;
    Visits visits;
};

const NearCase kNearCases[] = {
    {"middle", {4800.0, 1000.0, 1240.0}, kNormal, 700.0, Visits::Some},
    {"wide", {4800.0, 1000.0, 1240.0}, kNormal, 3000.0, Visits::Some},
    {"corner", {0.0, 0.0, 0.0}, kNormal, 400.0, Visits::Some},
    {"slanted", {2000.0, 1500.0, 300.0}, {1.0, 0.5, 0.2}, 350.0, Visits::Some},
    {"far", {1.0e6, 0.0, 0.0}, kNormal, 700.0, Visits::None},
    {"everything", {4800.0, 1000.0, 1240.0}, kNormal, 1.0e9, Visits::AllFinite},
    {"infinite", {4800.0, 1000.0, 1240.0}, kNormal, kInf, Visits::AllFinite},
    {"nanAxis", {kNaN, 1000.0, 1240.0}, kNormal, 700.0, Visits::AllFinite},
};

std::vector<_FeatScanPoint<double>*> insideOf(const std::vector<_FeatScanPoint<double>*>& points,
                                              const _GeoCylinderOpenVol<double>& volume) {
    std::vector<_FeatScanPoint<double>*> inside;
    for (_FeatScanPoint<double>* point : points)
        if (volume.isInside(point->position()))
            inside.push_back(point);
    return inside;
}

TEST(FitPointRuns, BuildingHandsOverEveryPointInWalkOrder) {
    const auto set = makeFitSet(tiltedPlane());
    _FitPointRuns runs;
    std::vector<_FeatScanPoint<double>*> visited;
    runs.build(*set, [&](_FeatScanPoint<double>& point) { visited.push_back(&point); });
    EXPECT_TRUE(runs.built());
    EXPECT_EQ(visited, fitPoints(*set));
}

TEST(FitPointRuns, TheRunsNearAnAxisHoldWhatTheWholeScanHoldsInsideItsCylinder) {
    const auto set = makeFitSet(tiltedPlane());
    const std::vector<_FeatScanPoint<double>*> all = fitPoints(*set);
    _FitPointRuns runs;
    runs.build(*set, [](_FeatScanPoint<double>&) {});
    for (const NearCase& c : kNearCases) {
        const _GeoLine<double> axis(_GeoPoint<double>(kOrigin + c.centre), c.along);
        const _GeoCylinderOpenVol<double> volume(_GeoCylinderOpen<double>(axis, c.radius));
        std::vector<_FeatScanPoint<double>*> visited;
        runs.forEachPointNear(axis, c.radius,
                              [&](_FeatScanPoint<double>& point) { visited.push_back(&point); });
        EXPECT_EQ(insideOf(visited, volume), insideOf(all, volume)) << c.name;
        const std::size_t allFinite = all.size() - 32; // all but the run of no finite point
        if (c.visits == Visits::None)
            EXPECT_TRUE(visited.empty()) << c.name;
        else if (c.visits == Visits::Some)
            EXPECT_LT(visited.size(), allFinite) << c.name;
        else
            EXPECT_EQ(visited.size(), allFinite) << c.name;
    }
}

} // namespace
