/*
 * Checks StitchSurface's nearest-point search and its per-point normals against brute force over
 * every point of a small synthetic wavy scan. The parameterised test pairs each hint choice with a
 * search bound. For each pair, nearest must report a find exactly when the brute force finds a
 * point within the bound, and must return the same squared distance. A separate test covers an
 * empty surface. The normal test rebuilds each normal as the least-scatter eigenvector of the
 * centred covariance of the point's neighbourhood.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Eigenvalues>

#include "core/scan_tools/stitch_surface.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

// A small wavy patch far from the origin, lines farther apart than points, with noise: some 700 points,
// few enough to check against every pair.
std::unique_ptr<_ScanSet<double>> wavyPatch() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = 250.0;
    options.noiseSigma = 2.0;
    options.seed = 5;
    // The lambda never returns nullopt, so the height field has a value everywhere in the patch.
    const auto wave = [](double x, double y) -> std::optional<double> {
        return 400.0 * std::sin(x / 900.0) * std::cos(y / 1300.0);
    };
    return scanHeightField(2000.0, wave, options);
}

// The defaults mean "nothing found", with kNoPoint and an infinite distance, so the first point
// within the bound always replaces them.
struct Nearest {
    std::size_t index = StitchSurface::kNoPoint;
    double squaredDistance = std::numeric_limits<double>::infinity();
};

// Every point looked at: the nearest within the bound (a point on the bound counts).
Nearest bruteNearest(const StitchSurface& surface, const Eigen::Vector3d& query, double squaredBound) {
    Nearest best;
    for (std::size_t i = 0; i < surface.size(); ++i) {
        const double d = (surface.point(i) - query).squaredNorm();
        // The bound test is inclusive, so a point exactly on the bound is accepted. The strict <
        // keeps the lowest index among equal distances, and that choice does not matter because
        // the test compares distances, not indices.
        if (d <= squaredBound && d < best.squaredDistance) {
            best = {i, d};
        }
    }
    return best;
}

// Hint picks the index passed as a hint: kNoPoint, the true nearest, the adjacent index, the index
// half the surface away, or an index past the end. Bound is either a loose 1e12, exactly the true
// squared distance, or the next double below it.
enum class Hint { None, Answer, Neighbour, Far, BeyondBound };
enum class Bound { Loose, AtTheAnswer, BelowTheAnswer };

struct NearestCase {
    const char* name;
    Hint hint;
    Bound bound;
};

class StitchSurfaceNearest : public ::testing::TestWithParam<NearestCase> {};

// Queries beside the surface, off it along its normal: the hint only speeds the search, the bound
// decides what counts.
TEST_P(StitchSurfaceNearest, FindsWhatEveryPointComparedFinds) {
    const auto set = wavyPatch();
    const StitchSurface surface(*set->surfaces[0]);
    ASSERT_GT(surface.size(), 500U);
    const NearestCase& c = GetParam();
    // A step of 37 keeps the number of brute-force queries small; a 700-point surface gives 19
    // queries.
    for (std::size_t q = 0; q < surface.size(); q += 37) {
        // The fixed offset, of length about 42.2, moves each query away from its source point, so
        // the nearest point need not be q itself.
        const Eigen::Vector3d offset(31.0, -17.0, 23.0);
        const Eigen::Vector3d query = surface.point(q) + offset;
        const Nearest truth = bruteNearest(surface, query, std::numeric_limits<double>::infinity());
        double bound = 1e12;
        if (c.bound == Bound::AtTheAnswer) {
            bound = truth.squaredDistance;
        } else if (c.bound == Bound::BelowTheAnswer) {
            // The next double below the global minimum excludes every point. Brute force then
            // finds nothing, and nearest must return false.
            bound = std::nextafter(truth.squaredDistance, 0.0);
        }
        std::size_t hint = StitchSurface::kNoPoint;
        switch (c.hint) {
        case Hint::None:
            break;
        case Hint::Answer:
            hint = truth.index;
            break;
        case Hint::Neighbour:
            // The neighbour is q+1, unless q is the last index, in which case it is q-1.
            hint = q + 1 < surface.size() ? q + 1 : q - 1;
            break;
        case Hint::Far:
            hint = (q + surface.size() / 2) % surface.size();
            break;
        case Hint::BeyondBound:
            // An index past the end; this case passes only if nearest does not rely on the hint
            // being valid.
            hint = surface.size() + 5;
            break;
        }
        const Nearest expected = bruteNearest(surface, query, bound);
        // Both outputs are preset, but they are read only when nearest reports a find.
        std::size_t index = 0;
        double squaredDistance = 0.0;
        const bool found = surface.nearest(query, bound, hint, index, squaredDistance);
        ASSERT_EQ(found, expected.index != StitchSurface::kNoPoint) << "query " << q;
        if (found) {
            // Exact equality requires nearest to produce the same double that the brute force
            // computed from the same difference.
            EXPECT_EQ(squaredDistance, expected.squaredDistance) << "query " << q;
            // This checks that the returned index has the returned distance, so a different point
            // at a tied distance still passes.
            EXPECT_EQ((surface.point(index) - query).squaredNorm(), squaredDistance) << "query " << q;
        }
    }
}

// The lambda turns each case's name field into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Hints, StitchSurfaceNearest,
    ::testing::Values(NearestCase{"noHint", Hint::None, Bound::Loose},
                      NearestCase{"answerHinted", Hint::Answer, Bound::Loose},
                      NearestCase{"neighbourHinted", Hint::Neighbour, Bound::Loose},
                      NearestCase{"farHinted", Hint::Far, Bound::Loose},
                      NearestCase{"hintOutOfRange", Hint::BeyondBound, Bound::Loose},
                      NearestCase{"boundAtTheAnswer", Hint::None, Bound::AtTheAnswer},
                      NearestCase{"answerHintedOnTheBound", Hint::Answer, Bound::AtTheAnswer},
                      NearestCase{"boundBelowTheAnswer", Hint::None, Bound::BelowTheAnswer},
                      NearestCase{"answerHintedBeyondTheBound", Hint::Answer, Bound::BelowTheAnswer},
                      NearestCase{"farHintedBeyondTheBound", Hint::Far, Bound::BelowTheAnswer}),
    [](const ::testing::TestParamInfo<NearestCase>& info) { return std::string(info.param.name); });

TEST(StitchSurface, AnEmptySurfaceHasNoNearestPoint) {
    _ScanSurface<double> empty;
    // A default-constructed surface with no points. The hint of 0 is therefore already out of
    // range.
    const StitchSurface surface(empty);
    std::size_t index = 0;
    double squaredDistance = 0.0;
    EXPECT_FALSE(surface.nearest(Eigen::Vector3d(1.0, 2.0, 3.0), 1e12, 0, index, squaredDistance));
}

// The normals are those of a plain plane fit to every point within 1.5 spacings (mean taken out
// first), far from the origin where sums of raw coordinates would drown the scatter off the plane.
TEST(StitchSurface, NormalsAreThePlaneFitsOfTheNeighbourhoods) {
    const auto set = wavyPatch();
    const StitchSurface surface(*set->surfaces[0]);
    // The neighbourhood radius is squared so that it can be compared with squaredNorm without a
    // square root.
    const double radiusSquared = std::pow(1.5 * surface.spacing(), 2);
    std::size_t withNormal = 0;
    for (std::size_t i = 0; i < surface.size(); ++i) {
        std::vector<Eigen::Vector3d> neighbours;
        for (std::size_t j = 0; j < surface.size(); ++j) {
            // The strict < leaves out points exactly at 1.5 spacings. Point i itself is always
            // included.
            if ((surface.point(j) - surface.point(i)).squaredNorm() < radiusSquared) {
                neighbours.push_back(surface.point(j));
            }
        }
        // At least five neighbours keep the covariance from being degenerate, so the plane fit is
        // meaningful.
        ASSERT_GE(neighbours.size(), 5U);
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const Eigen::Vector3d& p : neighbours) {
            mean += p;
        }
        mean /= static_cast<double>(neighbours.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const Eigen::Vector3d& p : neighbours) {
            covariance += (p - mean) * (p - mean).transpose();
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
        // SelfAdjointEigenSolver sorts eigenvalues in ascending order, so column 0 is the
        // direction of least scatter, which is the plane normal.
        const Eigen::Vector3d expected = solver.eigenvectors().col(0);
        ASSERT_TRUE(surface.hasNormal(i)) << "point " << i;
        // The absolute value accepts either sign of the normal, while 1e-12 demands an almost
        // identical direction.
        EXPECT_GT(std::abs(surface.normal(i).dot(expected)), 1.0 - 1e-12) << "point " << i;
        ++withNormal;
    }
    EXPECT_EQ(withNormal, surface.size());
}

} // namespace
