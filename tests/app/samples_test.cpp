/*
 * Loads the sample scan files found in a folder fixed at build time through loadBinFile, then
 * checks the sets they produce. The fixture holds the loaded sets as raw pointers and deletes them
 * when each test ends, and a RecordingLoaderHost takes what the loader reports. One parameterized
 * test checks how many sets each file opens into and that each set is dense. The other tests check
 * the geometry of one file each: every point must lie on the expected ball, plate or corner within
 * 40 um. Where the part is placed by a pose, points are first mapped back into the part's frame.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document_loaders.h"
#include "tests/app/recording_loader_host.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

struct SampleCase {
    const char* file;
    std::size_t sets;
};

class SampleScans : public ::testing::TestWithParam<SampleCase> {
protected:
    ~SampleScans() override {
        // Each set is a raw pointer the loader made, so it must be deleted here or it leaks.
        for (_ScanSet<double>* set : sets)
            delete set;
    }
    void load(const std::string& file) {
        // ORBISK_SAMPLES_DIR is a preprocessor path given by the build.
        loadBinFile(std::string(ORBISK_SAMPLES_DIR) + "/" + file, sets, host);
    }

    DocumentScanSets sets;
    RecordingLoaderHost host;
};

TEST_P(SampleScans, OpenAsOneSetPerTargetView) {
    load(GetParam().file);
    ASSERT_EQ(sets.size(), GetParam().sets);
    // More than 1000 points per set rules out views that load empty or nearly so.
    for (const _ScanSet<double>* set : sets)
        EXPECT_GT(testing_support::collectPoints(*set).size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(FirstRun, SampleScans,
                         ::testing::Values(SampleCase{"sphere_target.bin", 3}, SampleCase{"ball_bar.bin", 4},
                                           SampleCase{"plate_with_hole.bin", 3},
                                           SampleCase{"vertex_corner.bin", 3}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // The test name is the file name up to its first dot, e.g.
                             // "sphere_target".
                             return name.substr(0, name.find('.'));
                         });

// Every point of every view lies on the one 12.7 mm ball, within the noise and the whole micrometres.
TEST_F(SampleScans, SphereViewsShareTheirCentre) {
    load("sphere_target.bin");
    // Coordinates are in micrometres, so the radius 12.7 mm is 12700.
    const MathVector centre(120000.0, 80000.0, 350000.0);
    for (const _ScanSet<double>* set : sets)
        for (const MathVector& p : testing_support::collectPoints(*set))
            ASSERT_NEAR((p - centre).length(), 12700.0, 40.0);
}

// Every view holds the same plate: on its one plane, and nothing inside the 5 mm hole.
TEST_F(SampleScans, PlateViewsShareTheirPlaneAndHole) {
    load("plate_with_hole.bin");
    const MathMatrix placement =
        testing_support::makePose(10.0, -8.0, MathVector(-40000.0, 60000.0, 300000.0));
    // The inverse takes world points into the plate's frame, where the plate is the plane z = 0
    // and the hole is centred on the axis.
    const MathMatrix toPart = placement.inverse();
    for (const _ScanSet<double>* set : sets)
        for (const MathVector& p : testing_support::collectPoints(*set)) {
            const MathVector local = toPart.apply(p);
            ASSERT_NEAR(local.z, 0.0, 40.0);
            // 4990 is the 5000 um hole radius less 10 um of allowance.
            ASSERT_GE(std::hypot(local.x, local.y), 4990.0);
        }
}

// Every view holds the same corner: each point lies on the surface of the solid, within the noise.
TEST_F(SampleScans, VertexViewsShareTheirCorner) {
    load("vertex_corner.bin");
    const MathMatrix placement = testing_support::makePose(6.0, 5.0, MathVector(20000.0, -30000.0, 320000.0));
    const MathMatrix toPart = placement.inverse();
    testing_support::ThreePlaneVertex corner;
    corner.halfWidth = 15000.0;
    for (const _ScanSet<double>* set : sets)
        for (const MathVector& p : testing_support::collectPoints(*set)) {
            const MathVector local = toPart.apply(p);
            double outside = -INFINITY; // signed distance to the solid's surface
            // The solid's faces are the planes n·x = 0, so the largest n·local is zero on a face,
            // negative inside and positive outside.
            for (const MathVector& n : corner.normals)
                outside = std::max(outside, n.dot(local));
            ASSERT_NEAR(outside, 0.0, 40.0);
        }
}

} // namespace
