// The prefiltered band and cylinder tests decide most points without a square root, yet must label every
// point as the volume's own test does: points a rounding away from the surface, on the plane or the axis,
// far from the origin, at size zero, and points that are not finite.
#include "fit/prefiltered_volume_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ZELM;

namespace {

// Large coordinates make the rounding of squares and products far coarser than near the origin.
const MathVector kFarPoint(812345.125, -456789.5, 623456.25);
const MathVector kTilted = MathVector(0.31, -0.52, 0.79).normalize();
// kAcross and kThird are unit vectors at right angles to kTilted and to each other.
const MathVector kAcross = kTilted.cross(MathVector(1.0, 0.0, 0.0)).normalize();
const MathVector kThird = kTilted.cross(kAcross);

// Offsets, as shares of the size, from a rounding to a thousandth: both sides of the surface.
std::vector<double> offsetsAboutTheSurface() {
    // Zero plus nine shares on both sides gives 19 offsets.
    std::vector<double> offsets{0.0};
    for (double share : {1e-16, 3e-16, 1e-15, 1e-13, 1e-10, 1e-9, 2e-9, 1e-6, 1e-3})
        for (double side : {-1.0, 1.0})
            offsets.push_back(side * share);
    return offsets;
}

std::vector<MathVector> pointsThatAreNotFinite() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last point has infinities of both signs and no far offset.
    return {MathVector(nan, 0.0, 0.0) + kFarPoint, MathVector(0.0, inf, 0.0) + kFarPoint,
            MathVector(0.0, 0.0, -inf) + kFarPoint, MathVector(inf, -inf, 0.0)};
}

struct Sizes {
    const char* name;
    MathVector origin;
    // Half-width of the band, or radius of the cylinder.
    double size;
};

const Sizes kSizes[] = {
    {"FarFromTheOrigin", kFarPoint, 5000.0},
    {"ThinFar", kFarPoint, 0.75},
    {"ZeroFar", kFarPoint, 0.0},
    {"AtTheOrigin", MathVector(0.0, 0.0, 0.0), 5000.0},
    {"ZeroAtTheOrigin", MathVector(0.0, 0.0, 0.0), 0.0},
};

class PrefilteredVolumeTest : public ::testing::TestWithParam<Sizes> {};

TEST_P(PrefilteredVolumeTest, BandLabelsEveryPointAsThePlaneBoxDoes) {
    const Sizes& s = GetParam();
    const _GeoPlane<double> plane(_GeoPoint<double>(s.origin), kTilted);
    const _PrefilteredBandTest test(plane, s.size);
    const _GeoPlaneBoxVol<double> volume(plane, s.size);
    std::vector<MathVector> points = pointsThatAreNotFinite();
    for (double along : {0.0, 1.0, 37000.0, -250000.0})
        for (double offset : offsetsAboutTheSurface())
            for (double side : {-1.0, 1.0}) {
                // Offsets scale with the size, or with 1 when the size is zero so that they still
                // move the point; size 5000 and offset 1e-9 give 5000.000005.
                const double height = side * (s.size + offset * (s.size > 0.0 ? s.size : 1.0));
                // Both in-plane steps are perpendicular to kTilted, so the height is the point's
                // whole distance from the plane.
                points.push_back(s.origin + along * kAcross - 0.5 * along * kThird + height * kTilted);
            }
    int inside = 0;
    for (const MathVector& p : points) {
        // The volume's own test is the reference that the prefiltered test must match.
        const bool expected = volume.isInside(_GeoPoint<double>(p));
        EXPECT_EQ(test.isInside(_GeoPoint<double>(p)), expected) << p.x << " " << p.y << " " << p.z;
        inside += expected ? 1 : 0;
    }
    // The points straddle the surface.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, static_cast<int>(points.size()));
}

TEST_P(PrefilteredVolumeTest, CylinderLabelsEveryPointAsTheOpenCylinderDoes) {
    const Sizes& s = GetParam();
    const _GeoLine<double> axis(_GeoPoint<double>(s.origin), kTilted);
    const _PrefilteredCylinderTest test(axis, s.size);
    const _GeoCylinderOpenVol<double> volume(_GeoCylinderOpen<double>(axis, s.size));
    std::vector<MathVector> points = pointsThatAreNotFinite();
    for (double along : {0.0, 1.0, 37000.0, -250000.0})
        for (double offset : offsetsAboutTheSurface())
            for (const MathVector& away : {kAcross, kThird, (kAcross - kThird).normalize()}) {
                const double distance = s.size + offset * (s.size > 0.0 ? s.size : 1.0);
                // Moving along the axis leaves the radial distance unchanged.
                points.push_back(s.origin + along * kTilted + distance * away);
            }
    int inside = 0;
    for (const MathVector& p : points) {
        const bool expected = volume.isInside(_GeoPoint<double>(p));
        EXPECT_EQ(test.isInside(_GeoPoint<double>(p)), expected) << p.x << " " << p.y << " " << p.z;
        inside += expected ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    // As for the band, the points must fall on both sides.
    EXPECT_LT(inside, static_cast<int>(points.size()));
}

// Each size runs both the band and the cylinder test.
INSTANTIATE_TEST_SUITE_P(Volumes, PrefilteredVolumeTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Sizes>& info) { return info.param.name; });

} // namespace
