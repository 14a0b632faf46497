/*
 * Tests the downhill simplex search and the round-slot fit built on it. A Bowl with a known
 * minimum checks that the search, started from _buildInitialSimplex's rows and values, ends no
 * worse than its start, keeps the best vertex and value in row zero and stays within its
 * evaluation limit. Exact obround outlines from obroundPoints then check that the fit's
 * absolute-error pass reaches the pose from start boxes about offset estimates. The last test runs
 * start and fit on a tilted slot whose points include radial outliers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_line.h"
#include "feature/round_slot_simplex_fit.h"
#include "fit/feat_scan_point.h"
#include "platform/zelmgeom/downhill_simplex.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

// The parameters follow the pose arrays below: x, y, turn in radians, straight length and radius.
constexpr int kN = _RoundSlotSimplexFit::kParameters;

// A simplex of kN + 1 rows the way the fit allocates it.
struct Simplex {
    Simplex() {
        // Each row pointer aims at its own storage row, so the search can reorder vertices by
        // swapping pointers; every test builds a fresh Simplex for that reason.
        for (int i = 0; i <= kN; ++i)
            rows[i] = storage[i];
    }
    double storage[kN + 1][kN];
    double* rows[kN + 1];
    double values[kN + 1];
    double scratch[kN];
};

// A bowl with coupled axes and very different curvatures, far from the start box.
struct Bowl {
    double operator()(const double* x) const {
        static constexpr double kOptimum[kN] = {1234.5, -987.25, 0.125, 45678.0, 3210.0};
        static constexpr double kWeight[kN] = {1.0, 10.0, 1e4, 0.01, 2.0};
        double sum = 0.0;
        for (int i = 0; i < kN; ++i)
            sum += kWeight[i] * (x[i] - kOptimum[i]) * (x[i] - kOptimum[i]);
        // The cross term couples x0 and x1; with weights 1 and 10 the pair's Hessian
        // [[2,1],[1,20]] stays positive definite, so the minimum is still 0 at kOptimum.
        sum += (x[0] - kOptimum[0]) * (x[1] - kOptimum[1]);
        return sum;
    }
    // Adapts the const operator to the non-const member signature that CBFunctor1wRet takes.
    double call(double* x) { return (*this)(x); }
};

TEST(DownHillSimplex, FindsTheBottomOfAFiveDimensionalBowlFromAFarSimplex) {
    Bowl bowl;
    const CBFunctor1wRet<double*, double> objective(bowl, &Bowl::call);
    Simplex s;
    const SimplexStartRange ranges[kN] = {{-300, 300}, {-300, 300}, {-0.25, 0.25}, {0, 600}, {0, 600}};
    const double startBest = _buildInitialSimplex(s.scratch, s.rows, s.values, kN, ranges, objective);
    int evaluations = 0;

    const double best = _downHillSimplexSearch(s.rows, s.values, kN, 1e-12, objective, &evaluations, 20000);

    EXPECT_LE(best, startBest);
    // Row zero must hold the best vertex, and its stored value must be the objective at that
    // vertex, not a stale one.
    EXPECT_EQ(best, s.values[0]);
    EXPECT_EQ(best, bowl(s.rows[0]));
    EXPECT_LT(best, 1e-6);
    EXPECT_NEAR(s.rows[0][0], 1234.5, 1e-3);
    EXPECT_NEAR(s.rows[0][3], 45678.0, 1e-2);
    EXPECT_LE(evaluations, 20000);
    for (int i = 1; i <= kN; ++i)
        EXPECT_LE(s.values[0], s.values[i]);
}

TEST(DownHillSimplex, KeepsTheEvaluationLimitAndTheBestVertexInRowZero) {
    Bowl bowl;
    const CBFunctor1wRet<double*, double> objective(bowl, &Bowl::call);
    // A limit of 0 checks that the returned best is still the start's best vertex and its value,
    // sorted into row zero.
    for (const int limit : {0, 1, 7, 50, 333}) {
        Simplex s;
        const SimplexStartRange ranges[kN] = {{-300, 300}, {-300, 300}, {-0.25, 0.25}, {0, 600}, {0, 600}};
        const double startBest = _buildInitialSimplex(s.scratch, s.rows, s.values, kN, ranges, objective);
        // Starting at -1 shows the search writes the count, even when the limit allows no
        // evaluation.
        int evaluations = -1;

        const double best =
            _downHillSimplexSearch(s.rows, s.values, kN, 1e-12, objective, &evaluations, limit);

        EXPECT_LE(evaluations, limit);
        EXPECT_GE(evaluations, 0);
        EXPECT_LE(best, startBest) << limit;
        EXPECT_EQ(best, bowl(s.rows[0])) << limit;
        for (int i = 1; i <= kN; ++i)
            EXPECT_LE(s.values[0], s.values[i]) << limit;
    }
}

// Exact points of an obround outline with pose (x, y, turn), straight length and radius, in the frame.
std::unique_ptr<_ScanLine<double>> obroundPoints(const double* pose, double spacing) {
    const MathMatrix motion = _planarTransform(pose);
    const double h = pose[3] / 2.0;
    const double r = pose[4];
    auto line = std::make_unique<_ScanLine<double>>(0);
    const auto add = [&](double u, double v) {
        const MathVector p = motion.apply(MathVector(u, v, 0.0));
        line->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(p.x, p.y, p.z)));
    };
    for (double u = -h; u <= h; u += spacing) {
        add(u, r);
        add(u, -r);
    }
    // The cap is split into steps of about one spacing; r 3000 and spacing 150 give 62 steps, so
    // 61 points per cap.
    const int arcSteps = static_cast<int>(std::numbers::pi * r / spacing);
    // Starting at 1 and stopping before arcSteps leaves out the angles of -90 and +90 degrees,
    // where the cap meets the sides' lines.
    for (int i = 1; i < arcSteps; ++i) {
        const double a = std::numbers::pi * i / arcSteps - std::numbers::pi / 2.0;
        add(h + r * std::cos(a), r * std::sin(a));
        // The left cap mirrors the right one through u = 0.
        add(-h - r * std::cos(a), r * std::sin(a));
    }
    return line;
}

struct PoseCase {
    const char* name;
    double pose[kN];
};

// gtest prints a parameter through this, so failures show the case's name.
void PrintTo(const PoseCase& c, std::ostream* os) {
    *os << c.name;
}

class AbsoluteErrorPass : public ::testing::TestWithParam<PoseCase> {};

// The second pass of the fit: absolute errors from the start box about rough estimates. Without the
// restarts from the best vertex the long slot stalls about 0.1 mm off.
TEST_P(AbsoluteErrorPass, ReachesOutline) {
    const PoseCase& c = GetParam();
    const auto points = obroundPoints(c.pose, 150.0);
    _RoundSlotSimplexFit fit;
    fit.setFitPoints(*points);
    fit.setFitMode(1);
    const CBFunctor1wRet<double*, double> objective(fit, &_RoundSlotSimplexFit::_roundSlotObjective);
    // The rough estimates are 170 too long and 130 too small, so the optimum lies inside each box
    // but away from its centre.
    const double S = c.pose[3] + 170.0;
    const double R = c.pose[4] - 130.0;
    const SimplexStartRange ranges[kN] = {
        {-300, 300}, {-300, 300}, {-0.25, 0.25}, {S - 300, S + 300}, {R - 300, R + 300}};
    Simplex s;
    const double startBest = _buildInitialSimplex(s.scratch, s.rows, s.values, kN, ranges, objective);
    int evaluations = 0;

    const double best = _downHillSimplexSearch(s.rows, s.values, kN, 1e-12, objective, &evaluations,
                                               _RoundSlotSimplexFit::kMaxEvaluations);

    EXPECT_LE(best, startBest);
    EXPECT_LE(evaluations, _RoundSlotSimplexFit::kMaxEvaluations);
    for (int j = 0; j < kN; ++j)
        EXPECT_NEAR(s.rows[0][j], c.pose[j], j == 2 ? 1e-7 : 1e-2) << j;
}

INSTANTIATE_TEST_SUITE_P(Poses, AbsoluteErrorPass,
                         ::testing::Values(PoseCase{"Centred", {0, 0, 0, 10000, 3000}},
                                           PoseCase{"Shifted", {120, -80, 0.1, 10000, 3000}},
                                           PoseCase{"Turned", {-250, 40, -0.2, 6000, 2000}},
                                           PoseCase{"Long", {30, 200, 0.05, 30000, 1500}},
                                           PoseCase{"Short", {-60, -150, 0.15, 1000, 4000}},
                                           PoseCase{"Narrow", {90, 10, -0.08, 8000, 500}},
                                           PoseCase{"Wide", {-10, 270, 0.2, 12000, 6000}},
                                           PoseCase{"NearlyRound", {150, 150, -0.12, 2000, 3500}}),
                         [](const ::testing::TestParamInfo<PoseCase>& info) { return info.param.name; });

// The whole fit on a tilted slot far from the origin, a tenth of its points moved off the outline in
// the sheet plane: the absolute-error pass ignores them.
TEST(RoundSlotSimplexFit, OutliersInThePlaneLeaveTheCentre) {
    const MathMatrix pose = testing_support::farTiltedPose();
    const double slotPose[kN] = {0.0, 0.0, std::numbers::pi / 6.0, 10000.0, 3000.0};
    const auto points = obroundPoints(slotPose, 100.0);
    std::mt19937_64 random(7);
    std::size_t outliers = 0;
    for (std::size_t i = 0; i < points->points.size(); ++i) {
        MathVector p = points->points[i]->position().getCoordinates();
        // With spacing 100 the outline has 388 points, so 39 are moved: those with i % 20 == 3
        // outward, the others inward.
        if (i % 10 == 3) {
            const double push = 200.0 + static_cast<double>(random() % 400);
            // Scaling along the point's own vector moves it radially from the slot centre, which
            // is the frame origin, so it stays in the z = 0 plane.
            p = p * ((p.length() + (i % 20 == 3 ? push : -push)) / p.length());
            ++outliers;
        }
        points->points[i]->position().setCoordinates(pose.apply(p));
    }
    ASSERT_GT(outliers, 20u);
    // Taking the translation off leaves the rotated z axis, the sheet normal.
    const MathVector normal = pose.apply(MathVector(0, 0, 1)) - pose.getTranslation();

    _RoundSlotSimplexFit fit;
    _GeoLine<double> axis;
    fit.start(*points, axis);
    _GeoPoint<double> centre = axis.getPoint();
    // The points are moved into the frame of start's rough axis before fit is called, and fit is
    // given that same transform.
    const MathMatrix toFrame = _frameTransform(centre, normal, axis.getDirection());
    for (_ScanPoint<double>* point : points->points)
        point->position().transform(toFrame);
    const _RoundSlotSimplexFit::Solution solution = fit.fit(*points, toFrame, centre, axis);

    EXPECT_LT((centre.getCoordinates() - pose.getTranslation()).length(), 1.0);
    EXPECT_NEAR(solution.radius, 3000.0, 1.0);
    EXPECT_NEAR(solution.width, 6000.0, 2.0);
    // The overall length is the straight length plus two radii, 10000 + 2 * 3000.
    EXPECT_NEAR(solution.overallLength, 16000.0, 2.0);
    const MathVector along =
        pose.apply(MathVector(std::cos(slotPose[2]), std::sin(slotPose[2]), 0)) - pose.getTranslation();
    // The axis direction's sign is free, so only the dot product's magnitude is checked.
    EXPECT_NEAR(std::abs(axis.getDirection().dot(along)), 1.0, 1e-9);
    // The statistics describe the solution: the outliers' errors are the largest.
    EXPECT_GT(fit.edgeStatistics().getSampleSize() + fit.capStatistics().getSampleSize(), 0u);
    // Points on the outline give edge errors near zero, so the smallest edge error stays within
    // one unit of zero.
    EXPECT_NEAR(fit.edgeStatistics().getMinValue(), 0.0, 1.0);
    // One count is kept for each of the fit's two passes, each bound by the same limit.
    EXPECT_LE(fit.evaluations()[0], _RoundSlotSimplexFit::kMaxEvaluations);
    EXPECT_LE(fit.evaluations()[1], _RoundSlotSimplexFit::kMaxEvaluations);
}

} // namespace
} // namespace ZELM
