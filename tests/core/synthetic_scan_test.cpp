/*
 * Checks the synthetic scan generators. Sphere-cap, plate-with-hole and three-plane-vertex scans
 * are checked geometrically, with the pose undone where the check is made in the part's frame.
 * Plate frames are checked as straight, ordered sweeps. Noise and outliers are measured against
 * their options and seed, including fixed values for the first noisy points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {
namespace {

// Points of a set taken back into the part's own frame.
std::vector<MathVector> partPoints(const _ScanSet<double>& set, const MathMatrix& pose) {
    // The inverse pose maps scanned world points back to the frame in which the part is defined.
    const MathMatrix back = pose.inverse();
    std::vector<MathVector> points = collectPoints(set);
    for (MathVector& p : points)
        p = back.apply(p);
    return points;
}

ScanOptions posedOptions() {
    ScanOptions options;
    options.pose = farTiltedPose();
    return options;
}

TEST(SyntheticScan, SphereCapPointsLieOnTheSphereWhereverThePoseTakesIt) {
    const SphereCap cap;
    ScanOptions options = posedOptions();
    options.surfaceCount = 2;
    const auto set = scanSphereCap(cap, options);
    ASSERT_EQ(set->surfaces.size(), 2u);
    // Applying the pose to the origin gives the world position of the cap's centre, which the test
    // takes to be the part origin.
    const MathVector centre = options.pose.apply(MathVector());
    const std::vector<MathVector> points = collectPoints(*set);
    ASSERT_GT(points.size(), 10000u);
    for (const MathVector& p : points)
        ASSERT_NEAR((p - centre).length(), cap.radius, 1e-6);
}

TEST(SyntheticScan, FramesAreStraightSweepsInOrder) {
    const auto set = scanPlateWithHole(PlateWithHole{}, ScanOptions{});
    const _ScanSurface<double>& surface = *set->surfaces[0];
    EXPECT_EQ(surface.complete, 1);
    // The sweep runs from -20000 to 20000 in steps of 200, which is 200 intervals and so 201
    // lines, both ends included.
    ASSERT_EQ(surface.size(), 201); // 40 mm at 0.2 mm
    for (int k = 0; k < surface.size(); ++k) {
        const _ScanFrame<double>& frame = *surface.frames[k];
        EXPECT_EQ(frame.index, k);
        const auto& points = frame.getScanLine()->points;
        // The loop starts at 1 because each point is compared with the one before it, so the y of
        // point 0 is never checked.
        for (std::size_t i = 1; i < points.size(); ++i) {
            // The y value must equal the frame's offset exactly; for example, frame 200 sits at
            // -20000 + 200*200 = 20000.
            EXPECT_EQ(points[i]->getPoint()[1], -20000.0 + k * 200.0);
            EXPECT_GT(points[i]->getPoint()[0], points[i - 1]->getPoint()[0]);
        }
    }
}

TEST(SyntheticScan, PlateHasAHoleAndNoPointInIt) {
    const PlateWithHole plate;
    const ScanOptions options = posedOptions();
    std::size_t near = 0;
    for (const MathVector& p : partPoints(*scanPlateWithHole(plate, options), options.pose)) {
        ASSERT_NEAR(p.z, 0.0, 1e-6);
        const double r = std::hypot(p.x, p.y);
        ASSERT_GE(r, plate.holeRadius - 1e-6);
        // This counts points within 200 of the hole's edge, showing that the edge is sampled and
        // not merely avoided.
        near += r < plate.holeRadius + 200.0;
    }
    EXPECT_GT(near, 100u);
}

TEST(SyntheticScan, VertexPointsLieOnTheThreePlanes) {
    const ThreePlaneVertex vertex;
    const ScanOptions options = posedOptions();
    int perPlane[3] = {0, 0, 0};
    for (const MathVector& p : partPoints(*scanThreePlaneVertex(vertex, options), options.pose)) {
        // For this vertex, the largest of the three signed plane distances is zero on the surface
        // and negative for the two planes the point does not lie on.
        double highest = -INFINITY;
        int plane = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = vertex.normals[i].dot(p);
            if (d > highest) {
                highest = d;
                plane = i;
            }
        }
        ASSERT_NEAR(highest, 0.0, 1e-6); // on the plane it belongs to, inside the other two
        ++perPlane[plane];
    }
    for (int count : perPlane)
        EXPECT_GT(count, 1000);
}

TEST(SyntheticScan, NoiseAndOutliersFollowTheirParametersAndTheSeed) {
    ScanOptions options;
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.1;
    options.seed = 42;
    const std::vector<MathVector> points = collectPoints(*scanPlateWithHole(PlateWithHole{}, options));
    double sum = 0, sumSquares = 0;
    std::size_t inliers = 0, outliers = 0;
    for (const MathVector& p : points) {
        // Inlier noise has a sigma of 10, so |z| > 1000 (100 sigma) separates the outliers from
        // the noisy plate.
        if (std::abs(p.z) > 1000.0) {
            ++outliers;
            continue;
        }
        ++inliers;
        sum += p.z;
        sumSquares += p.z * p.z;
    }
    const double mean = sum / inliers;
    EXPECT_NEAR(mean, 0.0, 0.2);
    // The spread is the population standard deviation, computed as sqrt(E[z²] - mean²) over
    // inliers only.
    EXPECT_NEAR(std::sqrt(sumSquares / inliers - mean * mean), 10.0, 0.2);
    EXPECT_NEAR(static_cast<double>(outliers) / points.size(), 0.1, 0.01);

    const std::vector<MathVector> again = collectPoints(*scanPlateWithHole(PlateWithHole{}, options));
    // The same seed must reproduce every point, and the next seed must change at least one.
    EXPECT_EQ(again, points);
    options.seed = 43;
    EXPECT_NE(collectPoints(*scanPlateWithHole(PlateWithHole{}, options)), points);
}

// The generator is ours end to end, so its numbers do not depend on the standard library's
// distributions: these values hold on every machine.
TEST(SyntheticScan, FirstNoisyPointsAreFixed) {
    // The seed is left at its default, so the fixed values below belong to that default.
    ScanOptions options;
    options.noiseSigma = 10.0;
    const std::vector<MathVector> points = collectPoints(*scanPlateWithHole(PlateWithHole{}, options));
    EXPECT_NEAR(points[0].z, 3.5099249780849107, 1e-9);
    EXPECT_NEAR(points[1].z, -1.2210961867974359, 1e-9);
}

} // namespace
} // namespace ZELM::testing_support
