// Labelling by bands and cylinders with their tests written out, and the widening band counted on one walk,
// against the volumes' own tests and a walk per width, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/geo_cylinder_open_vol.h"
#include "core/geo_plane_box_vol.h"
#include "core/geo_sphere_vol.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"
#include "fit/point_labelling.h"
#include "fit/widening_band.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitSet;

namespace {

const MathVector kFarPoint(20000.0, -15000.0, 300000.0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lines of points at rising heights above a tilted plane through kFarPoint and rising distances from the
// tilted z axis through it; one point exactly on the band's and the cylinder's surface (heights and
// distances are sums of powers of two), a NaN and an infinite coordinate, and levels 0 to 3 in turn.
std::unique_ptr<_ScanSet<double>> bandPoints() {
    const MathVector normal = fit_shapes::tilt(MathVector(0.0, 0.0, 1.0));
    const MathVector across = fit_shapes::tilt(MathVector(1.0, 0.0, 0.0));
    std::vector<std::vector<MathVector>> lines;
    for (int l = 0; l < 4; ++l) {
        std::vector<MathVector> line;
        for (int j = 0; j < 40; ++j) {
            const double height = (j % 2 == 0 ? 1.0 : -1.0) * 0.25 * (j + l * 40);
            line.push_back(kFarPoint + height * normal + 2.0 * (j + l) * across);
        }
        lines.push_back(line);
    }
    lines[0][0] = kFarPoint + 8.0 * normal;
    lines[1][1] = MathVector(kNaN, kFarPoint.y, kFarPoint.z);
    lines[2][2] = MathVector(kFarPoint.x, kInf, kFarPoint.z);
    auto set = makeFitSet(lines);
    int i = 0;
    _forEachFitPoint(*set, [&](_FeatScanPoint<double>& point) { point.level = i++ % 4; });
    return set;
}

struct Pattern {
    bool outsideTest;
    int minLevel, passLevel, failLevel;
    bool leaveFailing;
};

// The labelling rule, the volume asked through its own virtual test; over a set or a line.
template <class Points>
unsigned labelPlainly(const Points& points, const _GeoBoundingVol<double>& volume, const Pattern& p) {
    unsigned passed = 0;
    _forEachFitPoint(points, [&](_FeatScanPoint<double>& point) {
        if (point.level < p.minLevel)
            return;
        const bool inside = volume.isInside(point.getPoint());
        if (p.outsideTest ? !inside : inside) {
            point.level = p.passLevel;
            ++passed;
        } else if (!p.leaveFailing) {
            point.level = p.failLevel;
        }
    });
    return passed;
}

const Pattern kPatterns[] = {
    {false, 1, 100, 0, false},
    {true, 2, 100, 1, false},
    {false, 1, 3, 7, true},
    {true, 0, 5, 2, true},
};

// Every pattern on a band, a cylinder (tests written out) and a sphere (its own test), over a set and a line.
TEST(LabelPointsInVolume, WrittenOutTestsLabelAsTheVolumesOwn) {
    const MathVector normal = fit_shapes::tilt(MathVector(0.0, 0.0, 1.0));
    const _GeoPlaneBoxVol<double> band(_GeoPlane<double>(_GeoPoint<double>(kFarPoint), normal), 8.0);
    const _GeoCylinderOpenVol<double> cylinder(
        _GeoCylinderOpen<double>(_GeoLine<double>(_GeoPoint<double>(kFarPoint), normal), 40.0));
    const _GeoSphereVol<double> sphere(_GeoSphere<double>(_GeoPoint<double>(kFarPoint), 30.0));
    for (const _GeoBoundingVol<double>* volume :
         std::vector<const _GeoBoundingVol<double>*>{&band, &cylinder, &sphere}) {
        for (const Pattern& p : kPatterns) {
            const auto fast = bandPoints();
            const auto plain = bandPoints();
            EXPECT_EQ(_labelPointsInVolume(*fast, *volume, p.outsideTest, p.minLevel, p.passLevel,
                                           p.failLevel, p.leaveFailing),
                      labelPlainly(*plain, *volume, p));
            EXPECT_EQ(fit_shapes::levelsOf(*fast), fit_shapes::levelsOf(*plain));
            // Labelled once more, one line of each.
            const _ScanLine<double>& fastLine = *fast->surfaces[0]->frames[2]->getScanLine();
            const _ScanLine<double>& plainLine = *plain->surfaces[0]->frames[2]->getScanLine();
            EXPECT_EQ(
                _labelRangeInVolume(fastLine, *volume, !p.outsideTest, p.minLevel, p.passLevel, p.failLevel,
                                    p.leaveFailing),
                int(labelPlainly(plainLine, *volume,
                                 {!p.outsideTest, p.minLevel, p.passLevel, p.failLevel, p.leaveFailing})));
            EXPECT_EQ(fit_shapes::levelsOf(*fast), fit_shapes::levelsOf(*plain));
        }
    }
}

// ---- the widening band

struct WideningCase {
    const char* name;
    double halfWidth;
    double factor;
    int widenings;
    int wanted;
    Pattern pattern;
};

void PrintTo(const WideningCase& c, std::ostream* os) {
    *os << c.name;
}

// A walk per width, as long as fewer than `wanted` passed; the plane's sums taken on the last walk.
unsigned widenPlainly(const _ScanSet<double>& set, const _GeoPlane<double>& plane, const WideningCase& c,
                      _PlaneStepSums& step) {
    double halfWidth = c.halfWidth;
    _GeoPlaneBoxVol<double> band(plane, halfWidth);
    unsigned inside = labelPlainly(set, band, c.pattern);
    for (int widening = 0; int(inside) < c.wanted && widening < c.widenings; ++widening) {
        halfWidth *= c.factor;
        band.setBandSize(halfWidth);
        inside = labelPlainly(set, band, c.pattern);
    }
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) { step.take(point); });
    return inside;
}

// Enough at the first width, at a later one, never (all widths walked), and past the widths one walk
// counts; levels that fail kept or relabelled.
const WideningCase kWideningCases[] = {
    {"FirstWidthHolds", 8.0, 1.5, 10, 10, {false, 1, 100, 1, false}},
    {"WidenedThreeTimes", 1.0, 1.5, 10, 60, {false, 1, 100, 1, false}},
    {"NeverEnough", 0.5, 1.2, 10, 1000, {false, 2, 100, 2, true}},
    {"PastTheCountedWidths", 0.01, 1.2, 30, 70, {false, 1, 100, 1, false}},
    {"FailingLevelsKept", 2.0, 1.2, 10, 40, {false, 2, 100, 1, true}},
};

class WideningBand : public ::testing::TestWithParam<WideningCase> {};

TEST_P(WideningBand, LabelsAsAWalkPerWidth) {
    const WideningCase& c = GetParam();
    const _GeoPlane<double> plane(_GeoPoint<double>(kFarPoint), fit_shapes::tilt(MathVector(0.0, 0.0, 1.0)));
    const auto fast = bandPoints();
    const auto plain = bandPoints();
    _PlaneStepSums fastStep(100, 500.0), plainStep(100, 500.0);
    const int passed =
        _labelInWideningBand(*fast, plane, {c.halfWidth, c.factor, c.widenings}, c.wanted, c.pattern.minLevel,
                             c.pattern.passLevel, c.pattern.failLevel, c.pattern.leaveFailing, fastStep);
    EXPECT_EQ(passed, int(widenPlainly(*plain, plane, c, plainStep)));
    EXPECT_EQ(fit_shapes::levelsOf(*fast), fit_shapes::levelsOf(*plain));
    const _MomentSums& a = fastStep.sums();
    const _MomentSums& b = plainStep.sums();
    EXPECT_EQ(a.n, b.n);
    EXPECT_EQ(
        std::vector<double>({a.ox, a.oy, a.oz, a.sx, a.sy, a.sz, a.sxx, a.syy, a.szz, a.sxy, a.sxz, a.syz}),
        std::vector<double>({b.ox, b.oy, b.oz, b.sx, b.sy, b.sz, b.sxx, b.syy, b.szz, b.sxy, b.sxz, b.syz}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WideningBand, ::testing::ValuesIn(kWideningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideningBandErrors, NegativeWidthIsRefusedBeforeAnyLabel) {
    const auto set = bandPoints();
    const std::vector<int> before = fit_shapes::levelsOf(*set);
    _PlaneStepSums step(100, 500.0);
    const _GeoPlane<double> plane(_GeoPoint<double>(kFarPoint), MathVector(0.0, 0.0, 1.0));
    EXPECT_THROW(_labelInWideningBand(*set, plane, {-1.0, 1.5, 10}, 3, 1, 100, 1, false, step),
                 EGeoNegativeBandSize);
    EXPECT_THROW(_labelInWideningBand(*set, plane, {kNaN, 1.5, 10}, 3, 1, 100, 1, false, step),
                 EGeoNegativeBandSize);
    EXPECT_EQ(fit_shapes::levelsOf(*set), before);
}

} // namespace
