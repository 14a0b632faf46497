/*
 * Tests three bounding volumes through their common _GeoBoundingVol interface: a band about the xy
 * plane, a sphere about the origin and an open cylinder about the z axis. makeVolume builds each
 * from an enum so one table of cases can drive them all. The cases check that boundaries count as
 * inside, that the next representable value beyond a boundary is outside, and that NaN or infinite
 * coordinates are never inside. Further tests cover distance to the boundary, moving a volume by a
 * transform, and the band-size rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/geo_cylinder_open_vol.h"
#include "core/geo_plane_box_vol.h"
#include "core/geo_sphere_vol.h"

using namespace ZELM;

namespace {

using Point = _GeoPoint<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Band5 and Band0 are bands of size 5 and 0 about the xy plane, Sphere10 has radius 10 and
// Cylinder5 radius 5 about the z axis.
enum class Volume { Band5, Band0, Sphere10, Cylinder5 };

std::unique_ptr<_GeoBoundingVol<double>> makeVolume(Volume v) {
    const _GeoPlane<double> xy(Point(), MathVector(0, 0, 1));
    switch (v) {
    case Volume::Band5:
        return std::make_unique<_GeoPlaneBoxVol<double>>(xy, 5.0);
    case Volume::Band0:
        return std::make_unique<_GeoPlaneBoxVol<double>>(xy, 0.0);
    case Volume::Sphere10:
        return std::make_unique<_GeoSphereVol<double>>(_GeoSphere<double>(Point(), 10.0));
    case Volume::Cylinder5:
        return std::make_unique<_GeoCylinderOpenVol<double>>(
            _GeoCylinderOpen<double>(_GeoLine<double>(Point(), MathVector(0, 0, 1)), 5.0));
    }
    // Reached only for a value outside the four enumerators.
    return nullptr;
}

struct MembershipCase {
    const char* name;
    Volume volume;
    Point point;
    bool inside;
};

void PrintTo(const MembershipCase& c, std::ostream* os) {
    *os << c.name;
}

class Membership : public ::testing::TestWithParam<MembershipCase> {};

// Both calls are checked so that isOutside cannot drift from the negation of isInside.
TEST_P(Membership, InsideAndOutsideAreExactOpposites) {
    const MembershipCase& c = GetParam();
    const auto volume = makeVolume(c.volume);
    EXPECT_EQ(volume->isInside(c.point), c.inside);
    EXPECT_EQ(volume->isOutside(c.point), !c.inside);
}

// The smallest doubles above 5 and 10, used to show that the boundary is inclusive with no
// tolerance beyond it.
const double kAbove5 = std::nextafter(5.0, 6.0);
const double kAbove10 = std::nextafter(10.0, 11.0);

// The sphere corner cases: (7, 7, 0) is √98 ≈ 9.90 from the centre and inside, (7.1, 7.1, 0) is
// √100.82 ≈ 10.04 and outside. The cylinder cases show that position along the axis, even 1e9,
// does not matter, and (3, 4, 0) lies at exactly 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Membership,
    ::testing::Values(MembershipCase{"BandAtSizeAbove", Volume::Band5, {7, -3, 5}, true},
                      MembershipCase{"BandAtSizeBelow", Volume::Band5, {0, 0, -5}, true},
                      MembershipCase{"BandJustBeyond", Volume::Band5, {0, 0, kAbove5}, false},
                      MembershipCase{"BandZeroOnPlane", Volume::Band0, {123, -456, 0}, true},
                      MembershipCase{"BandZeroOffPlane", Volume::Band0, {0, 0, 1e-12}, false},
                      MembershipCase{"SphereOnSurface", Volume::Sphere10, {10, 0, 0}, true},
                      MembershipCase{"SphereOnSurfaceNegative", Volume::Sphere10, {0, 0, -10}, true},
                      MembershipCase{"SphereJustBeyondOnAxis", Volume::Sphere10, {0, kAbove10, 0}, false},
                      MembershipCase{"SphereCornerOfBox", Volume::Sphere10, {7.1, 7.1, 0}, false},
                      MembershipCase{"SphereInside", Volume::Sphere10, {7, 7, 0}, true},
                      MembershipCase{"CylinderFarAlongAxis", Volume::Cylinder5, {0, 5, 1e9}, true},
                      MembershipCase{"CylinderJustBeyond", Volume::Cylinder5, {kAbove5, 0, -1e9}, false},
                      MembershipCase{"CylinderOnSurface", Volume::Cylinder5, {3, 4, 0}, true},
                      // A point with a non-finite coordinate belongs to no volume.
                      MembershipCase{"BandNaN", Volume::Band5, {kNaN, 0, 0}, false},
                      MembershipCase{"BandNaNHeight", Volume::Band5, {0, 0, kNaN}, false},
                      MembershipCase{"BandInfiniteInPlane", Volume::Band5, {kInf, 0, 0}, false},
                      MembershipCase{"SphereNaN", Volume::Sphere10, {0, kNaN, 0}, false},
                      MembershipCase{"SphereAllNaN", Volume::Sphere10, {kNaN, kNaN, kNaN}, false},
                      MembershipCase{"CylinderNaN", Volume::Cylinder5, {0, 0, kNaN}, false},
                      MembershipCase{"CylinderInfiniteAlongAxis", Volume::Cylinder5, {0, 0, -kInf}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Distance is never negative: the sphere gives 10 − 3 = 7 inside and 17 − 10 = 7 outside, the band
// 5 − 2 and 8 − 5, the cylinder 5 − 2 and 8 − 5 whatever the axial coordinate.
TEST(BoundingVolume, DistanceIsFromTheBoundaryOnEitherSide) {
    EXPECT_EQ(makeVolume(Volume::Sphere10)->distance(Point(3, 0, 0)), 7.0);
    EXPECT_EQ(makeVolume(Volume::Sphere10)->distance(Point(0, 17, 0)), 7.0);
    EXPECT_EQ(makeVolume(Volume::Band5)->distance(Point(9, 9, 2)), 3.0);
    EXPECT_EQ(makeVolume(Volume::Band5)->distance(Point(9, 9, -8)), 3.0);
    EXPECT_EQ(makeVolume(Volume::Cylinder5)->distance(Point(0, 2, 1e6)), 3.0);
    EXPECT_EQ(makeVolume(Volume::Cylinder5)->distance(Point(0, 8, -1e6)), 3.0);
}

TEST(BoundingVolume, TransformMovesTheShape) {
    // Identity rotation with a translation of 100 along x.
    const MathMatrix shift(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(100, 0, 0));
    for (Volume v : {Volume::Band5, Volume::Sphere10, Volume::Cylinder5}) {
        auto volume = makeVolume(v);
        // The band contains (100, 0, 0) whether it moved or not; for the sphere and cylinder this
        // shows the shape moved.
        volume->transform(shift);
        EXPECT_TRUE(volume->isInside(Point(100, 0, 0)));
    }
    auto sphere = makeVolume(Volume::Sphere10);
    sphere->transform(shift);
    EXPECT_FALSE(sphere->isInside(Point(0, 0, 0)));
    // Scaling the default matrix by −1 is rejected with EMathSingularMatrix.
    EXPECT_THROW(sphere->transform(MathMatrix() * -1.0), EMathSingularMatrix);
}

TEST(PlaneBoxVol, BandSizeMustNotBeNegativeOrNaN) {
    const _GeoPlane<double> plane;
    EXPECT_THROW((_GeoPlaneBoxVol<double>(plane, -1.0)), EGeoNegativeBandSize);
    EXPECT_THROW((_GeoPlaneBoxVol<double>(plane, kNaN)), EGeoNegativeBandSize);
    // −0.0 is accepted because it does not compare less than zero, unlike −1 and NaN above.
    _GeoPlaneBoxVol<double> band(plane, -0.0);
    band.setBandSize(4.0);
    EXPECT_THROW(band.setBandSize(-4.0), EGeoNegativeBandSize);
    EXPECT_THROW(band.setBandSize(kNaN), EGeoNegativeBandSize);
    // The rejected sizes leave the last accepted size in place.
    EXPECT_EQ(band.getBandSize(), 4.0);
}

} // namespace
