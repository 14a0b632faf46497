#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scan_tools/scan_stitch_tool.h"
#include "errors/rv_exception.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

// Two passes of the same part; the sanitizer build is slow, so every scan stays near 10k points.
ScanOptions twoPasses(double noiseSigma = 0.0) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = 200.0;
    options.surfaceCount = 2;
    options.noiseSigma = noiseSigma;
    options.seed = 7;
    return options;
}

std::vector<MathVector> pointsOf(const _ScanSurface<double>& surface) {
    std::vector<MathVector> points;
    for (const auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                points.push_back(point->position().getCoordinates());
            }
        }
    }
    return points;
}

// Rotates every point of the surface about `centre` by the rotation part of makePose, then moves it.
void moveSurface(_ScanSurface<double>& surface, double tiltX, double tiltY, const MathVector& centre,
                 const MathVector& offset) {
    const MathMatrix rotation = makePose(tiltX, tiltY, MathVector());
    for (auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (auto* point : frame->getScanLine()->points) {
                const MathVector p = point->position().getCoordinates();
                point->position().setCoordinates(rotation.apply(p - centre) + centre + offset);
            }
        }
    }
}

double largestDistance(const std::vector<MathVector>& a, const std::vector<MathVector>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, (a[i] - b[i]).length());
    }
    return largest;
}

const MathVector kPartCentre = farTiltedPose().getTranslation();
const MathVector kVertexOffset(200.0, -150.0, 100.0);

std::unique_ptr<_ScanSet<double>> vertexScans(double noiseSigma) {
    ThreePlaneVertex vertex;
    vertex.halfWidth = 5000.0;
    return scanThreePlaneVertex(vertex, twoPasses(noiseSigma));
}

struct VertexCase {
    const char* name;
    double noiseSigma;
    double tolerance;
};

class StitchVertex : public ::testing::TestWithParam<VertexCase> {};

TEST_P(StitchVertex, RecoversTheSecondPass) {
    auto set = vertexScans(GetParam().noiseSigma);
    _ScanSurface<double>& first = *set->surfaces[0];
    _ScanSurface<double>& second = *set->surfaces[1];
    const std::vector<MathVector> firstBefore = pointsOf(first);
    const std::vector<MathVector> truth = pointsOf(second);
    moveSurface(second, 0.2, 0.0, kPartCentre, kVertexOffset);

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(&first, false);
    tool.addSurfacePointer(&second, false);
    tool.stitchSurfaces(3, PointToPlane);

    EXPECT_LT(largestDistance(pointsOf(second), truth), GetParam().tolerance);
    EXPECT_EQ(pointsOf(first), firstBefore);
}

INSTANTIATE_TEST_SUITE_P(Noise, StitchVertex,
                         ::testing::Values(VertexCase{"exact", 0.0, 0.01}, VertexCase{"sigma10", 10.0, 5.0}),
                         [](const ::testing::TestParamInfo<VertexCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScanStitchTool, NoPointMovesBeyondTheLimit) {
    auto set = vertexScans(0.0);
    _ScanSurface<double>& second = *set->surfaces[1];
    moveSurface(second, 0.2, 0.0, kPartCentre, kVertexOffset);
    const std::vector<MathVector> start = pointsOf(second);

    ScanStitchTool tool(100.0);
    tool.addSurfacePointer(set->surfaces[0], false);
    tool.addSurfacePointer(&second, false);
    tool.stitchSurfaces(3, PointToPlane);

    const std::vector<MathVector> after = pointsOf(second);
    EXPECT_LE(largestDistance(after, start), 100.0 + 1e-6);
    // It went as far as it could towards the answer: a corner of the box is at the limit.
    EXPECT_GT(largestDistance(after, start), 90.0);
}

// A flat plate seen twice; the second pass off by 300 um in its plane and 50 um along its normal.
struct PlatePair {
    std::unique_ptr<_ScanSet<double>> set;
    MathVector normal;
    MathVector inPlane;
};

PlatePair offsetPlates(const MathVector& inPlaneOffset) {
    const auto flat = [](double, double) -> std::optional<double> { return 0.0; };
    PlatePair plates{scanHeightField(5000.0, flat, twoPasses()), {}, {}};
    const MathMatrix pose = farTiltedPose();
    plates.normal = pose.apply(MathVector(0, 0, 1)) - pose.apply(MathVector());
    plates.inPlane = pose.apply(inPlaneOffset) - pose.apply(MathVector());
    moveSurface(*plates.set->surfaces[1], 0.0, 0.0, MathVector(), plates.inPlane + plates.normal * 50.0);
    return plates;
}

TEST(ScanStitchTool, ClosesAGapWithoutSliding) {
    PlatePair plates = offsetPlates(MathVector(300.0, 0.0, 0.0));
    _ScanSurface<double>& second = *plates.set->surfaces[1];
    const std::vector<MathVector> start = pointsOf(second);

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(plates.set->surfaces[0], false);
    tool.addSurfacePointer(&second, false);
    tool.stitchSurfaces(3, PointToPlane);

    const std::vector<MathVector> after = pointsOf(second);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const MathVector moved = after[i] - start[i];
        ASSERT_NEAR(moved.dot(plates.normal), -50.0, 0.01) << "point " << i;
        ASSERT_LT((moved + plates.normal * 50.0).length(), 0.01) << "point " << i;
    }
}

TEST(ScanStitchTool, NoOverlapOrNoIterationsMoveNothing) {
    for (const int iterations : {0, 3}) {
        // Without iterations the usual offset stays; with them, a plate 50 mm away finds no partner.
        PlatePair plates = offsetPlates(MathVector(iterations == 0 ? 300.0 : 50000.0, 0.0, 0.0));
        _ScanSurface<double>& second = *plates.set->surfaces[1];
        const std::vector<MathVector> start = pointsOf(second);
        std::vector<int> progress;
        struct Recorder {
            std::vector<int>* positions;
            void record(unsigned, int position) { positions->push_back(position); }
        } recorder{&progress};

        ScanStitchTool tool(500.0);
        tool.addSurfacePointer(plates.set->surfaces[0], false);
        tool.addSurfacePointer(&second, false);
        tool.attach(ScanStitchTool::ProgressCallback(recorder, &Recorder::record), 0xFFFFFFFFU);
        tool.stitchSurfaces(iterations, PointToPlane);

        EXPECT_EQ(pointsOf(second), start) << iterations << " iterations";
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

TEST(ScanStitchTool, AFixedSurfaceStaysAndTheOtherMoves) {
    auto set = vertexScans(0.0);
    _ScanSurface<double>& first = *set->surfaces[0];
    _ScanSurface<double>& second = *set->surfaces[1];
    const std::vector<MathVector> truth = pointsOf(first);
    moveSurface(first, 0.2, 0.0, kPartCentre, kVertexOffset);
    const std::vector<MathVector> secondBefore = pointsOf(second);

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(&first, false);
    tool.addSurfacePointer(&second, true);
    tool.stitchSurfaces(3, PointToPlane);

    EXPECT_EQ(pointsOf(second), secondBefore);
    EXPECT_LT(largestDistance(pointsOf(first), truth), 0.01);
}

TEST(ScanStitchTool, AnErrorMovesNothing) {
    auto set = vertexScans(0.0);
    _ScanSurface<double>& second = *set->surfaces[1];
    moveSurface(second, 0.2, 0.0, kPartCentre, kVertexOffset);
    const std::vector<MathVector> start = pointsOf(second);
    struct Thrower {
        void fail(unsigned, int position) {
            if (position > 50) {
                throw std::runtime_error("stop");
            }
        }
    } thrower;

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(set->surfaces[0], false);
    tool.addSurfacePointer(&second, false);
    tool.attach(ScanStitchTool::ProgressCallback(thrower, &Thrower::fail), 1U);
    EXPECT_THROW(tool.stitchSurfaces(3, PointToPlane), std::runtime_error);
    EXPECT_EQ(pointsOf(second), start);
}

TEST(ScanStitchTool, ProgressObserversAttachAsSubjectsDo) {
    struct Counter {
        int calls = 0;
        void count(unsigned, int) { ++calls; }
    } counter;
    ScanStitchTool tool(500.0);
    const ScanStitchTool::ProgressCallback callback(counter, &Counter::count);
    tool.attach(callback, 2U);
    tool.stitchSurfaces(0, PointToPlane);
    EXPECT_EQ(counter.calls, 0); // the progress event is bit 0
    tool.attach(callback, 1U);   // ORed into the same entry: called once per event
    tool.stitchSurfaces(0, PointToPlane);
    EXPECT_EQ(counter.calls, 2); // 0 and 100
    tool.detach(callback, 3U);
    tool.stitchSurfaces(0, PointToPlane);
    EXPECT_EQ(counter.calls, 2);
}

TEST(ScanStitchTool, RejectsBadArguments) {
    EXPECT_THROW(ScanStitchTool(-1.0), EScanException);
    EXPECT_THROW(ScanStitchTool(std::nan("")), EScanException);
    ScanStitchTool tool(500.0);
    EXPECT_THROW(tool.stitchSurfaces(-1, PointToPlane), EScanException);
}

// What the overlap of each part leaves free: a plate slides in its plane and turns about its normal,
// a ball turns about its centre, a vertex is pinned in every direction.
struct HeldCase {
    const char* name;
    int translations;
    int rotations;
};

std::unique_ptr<_ScanSet<double>> heldCaseScans(const std::string& name) {
    if (name == "plate") {
        const auto flat = [](double, double) -> std::optional<double> { return 0.0; };
        return scanHeightField(5000.0, flat, twoPasses(2.0));
    }
    if (name == "ball") {
        SphereCap cap;
        cap.radius = 6000.0;
        return scanSphereCap(cap, twoPasses(2.0));
    }
    return vertexScans(2.0);
}

class StitchHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(StitchHeld, TellsWhichMotionsTheOverlapLeavesFree) {
    auto set = heldCaseScans(GetParam().name);
    moveSurface(*set->surfaces[1], 0.05, 0.0, kPartCentre, MathVector(20.0, -10.0, 15.0));
    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(set->surfaces[0], false);
    tool.addSurfacePointer(set->surfaces[1], false);
    tool.stitchSurfaces(2, PointToPlane);

    const MathMatrix pose = farTiltedPose();
    const MathVector normal = pose.apply(MathVector(0, 0, 1)) - pose.apply(MathVector());
    int translations = 0, rotations = 0;
    for (const ScanStitchTool::HeldDirection& held : tool.heldDirections()) {
        EXPECT_EQ(held.surface, 1U);
        EXPECT_NEAR(held.direction.length(), 1.0, 1e-9);
        if (held.rotation) {
            ++rotations;
            // The axis goes through the ball's centre, or along the plate's normal.
            if (std::string(GetParam().name) == "ball") {
                const MathVector toCentre = kPartCentre - held.point;
                EXPECT_LT((toCentre - held.direction * toCentre.dot(held.direction)).length(), 100.0);
            } else {
                EXPECT_GT(std::abs(held.direction.dot(normal)), 0.999);
            }
        } else {
            ++translations;
            EXPECT_LT(std::abs(held.direction.dot(normal)), 0.001);
        }
    }
    EXPECT_EQ(translations, GetParam().translations);
    EXPECT_EQ(rotations, GetParam().rotations);
}

INSTANTIATE_TEST_SUITE_P(Parts, StitchHeld,
                         ::testing::Values(HeldCase{"plate", 2, 1}, HeldCase{"ball", 0, 3},
                                           HeldCase{"vertex", 0, 0}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                             return std::string(info.param.name);
                         });

// A faceted hill: the lowest of seven planes tilted 8 to 24 degrees towards different sides, so its
// creases run every way and its facets pin every motion.
std::optional<double> facetedHill(double x, double y) {
    struct Facet {
        double slopeX, slopeY, height;
    };
    static constexpr Facet facets[] = {{0.0, 0.0, 1500.0},    {0.35, 0.05, 2400.0},   {-0.30, 0.20, 2300.0},
                                       {0.10, -0.42, 2600.0}, {-0.20, -0.28, 2200.0}, {0.25, 0.38, 2700.0},
                                       {-0.45, -0.05, 2900.0}};
    double z = std::numeric_limits<double>::infinity();
    for (const Facet& f : facets) {
        z = std::min(z, f.height - f.slopeX * x - f.slopeY * y);
    }
    return z;
}

// Two views of the hill, lines four times sparser than points and crossing at 35 degrees; the second
// view misses a disc that the first sees (a hole in the middle of its lines), and it is turned and
// moved. Pairs across the creases and pairs from the first view's disc to the hole's edge are off
// their planes by far more than the noise: they must not bias the result.
struct CreaseCase {
    const char* name;
    double noiseSigma;
    double rmsLimit; // um
};

class StitchCreases : public ::testing::TestWithParam<CreaseCase> {};

TEST_P(StitchCreases, CreasesAndHolesLeaveNoBias) {
    ScanOptions options = twoPasses(GetParam().noiseSigma);
    options.surfaceCount = 1;
    options.pointSpacing = 50.0;
    options.lineSpacing = 600.0;
    auto fixed = scanHeightField(6000.0, facetedHill, options);
    options.lineAngleDegrees = 35.0;
    options.gridOffsetX = 23.0;
    options.gridOffsetY = 131.0;
    options.seed = 8;
    const auto holed = [](double x, double y) -> std::optional<double> {
        if ((x - 1500.0) * (x - 1500.0) + (y + 800.0) * (y + 800.0) < 1800.0 * 1800.0) {
            return std::nullopt;
        }
        return facetedHill(x, y);
    };
    auto moved = scanHeightField(6000.0, holed, options);
    const std::vector<MathVector> truth = pointsOf(*moved->surfaces[0]);
    moveSurface(*moved->surfaces[0], 0.3, -0.2, kPartCentre, MathVector(60.0, -40.0, 50.0));

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(fixed->surfaces[0], false);
    tool.addSurfacePointer(moved->surfaces[0], false);
    tool.stitchSurfaces(3, PointToPlane);

    const std::vector<MathVector> after = pointsOf(*moved->surfaces[0]);
    double squares = 0.0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const double d = (after[i] - truth[i]).length();
        squares += d * d;
    }
    EXPECT_LT(std::sqrt(squares / static_cast<double>(after.size())), GetParam().rmsLimit);
    EXPECT_LT(largestDistance(after, truth), 2.0 * GetParam().rmsLimit);
    EXPECT_TRUE(tool.heldDirections().empty());
}

INSTANTIATE_TEST_SUITE_P(Noise, StitchCreases,
                         ::testing::Values(CreaseCase{"exact", 0.0, 0.01}, CreaseCase{"sigma1", 1.0, 1.5},
                                           CreaseCase{"sigma5", 5.0, 2.0}),
                         [](const ::testing::TestParamInfo<CreaseCase>& info) {
                             return std::string(info.param.name);
                         });

// A bar 200 mm long and 2 mm wide with a ridge along it: only its slide along the bar is free. Its roll
// about the long axis is pinned by the ridge's faces over a lever of a millimetre, a hundredth of the
// bar's length, and must be solved, not held.
TEST(ScanStitchTool, ALongNarrowBarHoldsOnlyItsSlide) {
    const auto bar = [](double x, double y) -> std::optional<double> {
        if (std::abs(x) > 1000.0 || std::abs(y) > 100000.0) {
            return std::nullopt;
        }
        return 200.0 * (1.0 - std::abs(x) / 1000.0);
    };
    auto set = scanHeightField(100000.0, bar, twoPasses(0.5));
    _ScanSurface<double>& second = *set->surfaces[1];
    const std::vector<MathVector> truth = pointsOf(second);
    // Rolled by 0.3 degrees about the bar's axis and moved across it, in the part's own frame.
    const MathMatrix pose = farTiltedPose();
    const MathMatrix roll = makePose(0.0, 0.3, MathVector(20.0, 0.0, 15.0));
    const MathMatrix back = pose.inverse();
    for (auto* frame : second.frames) {
        if (frame->hasScanLine()) {
            for (auto* point : frame->getScanLine()->points) {
                point->position().setCoordinates(
                    pose.apply(roll.apply(back.apply(point->position().getCoordinates()))));
            }
        }
    }

    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(set->surfaces[0], false);
    tool.addSurfacePointer(&second, false);
    tool.stitchSurfaces(3, PointToPlane);

    EXPECT_LT(largestDistance(pointsOf(second), truth), 1.0);
    const MathVector along = pose.apply(MathVector(0.0, 1.0, 0.0)) - pose.apply(MathVector());
    const std::vector<ScanStitchTool::HeldDirection>& held = tool.heldDirections();
    ASSERT_EQ(held.size(), 1U);
    EXPECT_FALSE(held[0].rotation);
    EXPECT_GT(std::abs(held[0].direction.dot(along)), 0.999);
}

// Large noisy views, more points than the first steps take: where the stitch ends is decided by all
// of them, so it does not hang on the order the lines come in.
TEST(ScanStitchTool, LargeViewsEndWhereAllTheirPointsAgree) {
    ScanOptions options = twoPasses(5.0);
    options.lineSpacing = 100.0;
    const auto wave = [](double x, double y) -> std::optional<double> {
        return 300.0 * std::sin(x / 2000.0) * std::cos(y / 2500.0);
    };
    std::vector<MathVector> results[2];
    for (const bool reversed : {false, true}) {
        auto set = scanHeightField(6500.0, wave, options); // 2 x 131 x 131 points
        moveSurface(*set->surfaces[1], 0.05, 0.0, kPartCentre, MathVector(20.0, -10.0, 15.0));
        if (reversed) {
            for (auto* surface : set->surfaces) {
                std::reverse(surface->frames.begin(), surface->frames.end());
            }
        }
        ScanStitchTool tool(500.0);
        tool.addSurfacePointer(set->surfaces[0], false);
        tool.addSurfacePointer(set->surfaces[1], false);
        tool.stitchSurfaces(3, PointToPlane);
        if (reversed) {
            std::reverse(set->surfaces[1]->frames.begin(), set->surfaces[1]->frames.end());
        }
        results[reversed ? 1 : 0] = pointsOf(*set->surfaces[1]);
    }
    // A sample's own end lies micrometres off (its noise, twice all points'); all points agree to
    // hundredths.
    EXPECT_LT(largestDistance(results[0], results[1]), 0.25);
}

// The user interface answers from the progress callback, so no stretch of work may go without one.
TEST(ScanStitchTool, CallsBackAtLeastOnceEveryTickOfPoints) {
    ScanOptions options = twoPasses();
    options.lineSpacing = 100.0;
    const auto wave = [](double x, double y) -> std::optional<double> {
        return 300.0 * std::sin(x / 2000.0) * std::cos(y / 2500.0);
    };
    auto set = scanHeightField(9100.0, wave, options); // 2 x 183 x 183 points
    moveSurface(*set->surfaces[1], 0.05, 0.0, kPartCentre, MathVector(20.0, -10.0, 15.0));
    struct Recorder {
        std::vector<int> positions;
        void record(unsigned, int position) { positions.push_back(position); }
    } recorder;
    ScanStitchTool tool(500.0);
    tool.addSurfacePointer(set->surfaces[0], false);
    tool.addSurfacePointer(set->surfaces[1], false);
    tool.attach(ScanStitchTool::ProgressCallback(recorder, &Recorder::record), 1U);
    tool.stitchSurfaces(1, PointToPlane);

    const std::size_t points = pointsOf(*set->surfaces[1]).size();
    const std::vector<int>& positions = recorder.positions;
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Preparing each surface, and each step over the moved surface's points (at least two steps).
    const std::size_t ticks = points / ScanStitchTool::kPointsPerProgress;
    EXPECT_GE(positions.size(), 2 + 2 * ticks + 2 * ticks);
}

} // namespace
