/*
 * Tests for _FeatEdgeRefPair, which takes a reference (CAD) scan and a part scan and checks the
 * reference before extracting. The helpers build synthetic scans: a posed sheet-and-floor scan,
 * hand-made sets of lines, and zig-zag lines with a set turn size. The first test checks that
 * extractPair matches what a separately run _FeatFixtureEdge gives on each scan. The other tests
 * feed the check reference data that should be refused: a one-point first line, lines that turn
 * unevenly, the part's own data, and a set with no surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::EdgeBeyond;
using testing_support::edgeProfile;
using testing_support::EdgeShape;
using testing_support::ScanOptions;
using testing_support::scanProfile;

// Each refusal by the pair's check carries this text; expectCadReferenceAccepted requires that it
// is absent.
constexpr char kNotCadReference[] = "Cannot find valid CAD reference scan data";

// A sheet on the head 40% of every line, a floor beyond: what a fixture edge with SearchDirection 0
// finds. The floor gives every line a plane, so exact (CAD) lines have a line spacing too.
std::unique_ptr<_ScanSet<double>> edgeScan(double edgeShift, double noiseSigma, const MathMatrix& pose) {
    EdgeShape shape;
    shape.sheetSide = -1;
    // edgeShift moves the edge along x; the first test shifts the reference by 100, one point
    // spacing, and expects the two edges that far apart.
    shape.edgeX = -3950.0 + edgeShift;
    shape.beyond = EdgeBeyond::Floor;
    ScanOptions options;
    options.pose = pose;
    options.pointSpacing = 100.0;
    options.lineSpacing = 500.0;
    options.noiseSigma = noiseSigma;
    // The fixed seed makes the noise repeat from run to run.
    options.seed = 11;
    return scanProfile(edgeProfile(shape), options);
}

MathMatrix partPose() {
    return testing_support::farTiltedPose();
}

// A set of one surface with the given lines.
std::unique_ptr<_ScanSet<double>> setOfLines(const std::vector<std::vector<MathVector>>& lines) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    // The set takes the surface's pointer; every frame below is added to this one surface.
    auto* surface = new _ScanSurface<double>(0);
    set->surfaces.push_back(surface);
    for (const std::vector<MathVector>& points : lines) {
        auto* frame = new _ScanFrame<double>();
        auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
        frame->setScanLine(line);
        for (std::size_t i = 0; i < points.size(); ++i)
            line->points[i]->position().setCoordinates(points[i]);
        surface->addFrame(frame);
    }
    surface->complete = 1;
    return set;
}

// Lines of steps of 100 whose turns alternate between none and 2 sigma (left and right in turn): the
// turn angles have exactly the spread sigma.
std::vector<MathVector> zigZagLine(double y, double sigma, int points) {
    std::vector<MathVector> line;
    MathVector p(0.0, y, 0.0);
    double heading = 0.0;
    int turn = 0;
    for (int i = 0; i < points; ++i) {
        line.push_back(p);
        if (i % 2 == 1) {
            // The heading is in radians and changes after every odd point, first by +2 sigma, then
            // by -2 sigma. With sigma 0.3 the steps run at 0, 0.6, 0.6, 0, 0, 0.6 and so on, so
            // every step is 100 long in the x-z plane.
            heading += (turn++ % 2 == 0 ? 2.0 : -2.0) * sigma;
        }
        p = p + MathVector(100.0 * std::cos(heading), 0.0, 100.0 * std::sin(heading));
    }
    return line;
}

std::unique_ptr<_ScanSet<double>> zigZagSet(double sigma, int lines, int points) {
    std::vector<std::vector<MathVector>> all;
    for (int k = 0; k < lines; ++k)
        all.push_back(zigZagLine(500.0 * k, sigma, points));
    return setOfLines(all);
}

// Raised by the pair's own check, with its own class: nothing else ran.
void expectNotCadReference(const std::function<void()>& extraction) {
    try {
        extraction();
        ADD_FAILURE() << "no error raised";
    } catch (const EFeatException& e) {
        // typeid needs the exact class, so a class derived from it fails here.
        EXPECT_EQ(typeid(e), typeid(EFeatReferenceSurfaceNotFound));
        EXPECT_NE(std::string(e.what()).find(kNotCadReference), std::string::npos) << e.what();
    }
}

// Passed the check: whatever the edge extraction then does, it is not the check's error.
void expectCadReferenceAccepted(const std::function<void()>& extraction) {
    try {
        extraction();
    } catch (const EFeatException& e) {
        // An error of the exact base class shows that something other than the check raised it.
        EXPECT_EQ(typeid(e), typeid(EFeatException)) << e.what();
        EXPECT_EQ(std::string(e.what()).find(kNotCadReference), std::string::npos) << e.what();
    }
}

TEST(EdgeRefPair, HoldsThePartEdgeAndBothEdgesInOrder) {
    const auto reference = edgeScan(100.0, 0.0, partPose());
    const auto part = edgeScan(0.0, 2.0, partPose());
    for (const unsigned projection : {0u, 1u}) {
        _FeatEdgeRefPair<double> nominal;
        nominal.setEdgeProjection(projection);
        _FeatFixtureEdge<double> fixture;
        fixture.setEdgeProjection(projection);
        // Each scan's edge is extracted on its own here, and the pair's results must equal these
        // exactly.
        const auto expectedReference = fixture.extract(*reference);
        const auto expectedPart = fixture.extract(*part);

        const auto pair = nominal.extractPair(*reference, *part);

        EXPECT_EQ(pair->getKey(), "<FeatFixtureEdgeKey/>");
        EXPECT_EQ(pair->getLocation(), expectedPart->getLocation());
        EXPECT_EQ(pair->getOrientation(), expectedPart->getOrientation());
        EXPECT_EQ(pair->getDirection(), expectedPart->getDirection());
        EXPECT_EQ(pair->getAxisStatisticsList().size(), 2u);
        // Only projection 0 stores projected results.
        EXPECT_EQ(pair->getStoreProjectedResults(), projection == 0);
        const EdgePair<double> edges = pair->getEdgePair();
        EXPECT_EQ(edges.reference.getLocation(), expectedReference->getLocation());
        EXPECT_EQ(edges.part.getLocation(), expectedPart->getLocation());
        EXPECT_EQ(edges.reference.getKey(), "<FeatFixtureEdgeKey/>");
        // The reference edge lies a point spacing beyond the part's.
        EXPECT_NEAR((edges.reference.getLocation() - edges.part.getLocation()).dot(pair->getDirection()),
                    100.0, 10.0);
    }
}

TEST(EdgeRefPairCheck, RejectsAFirstLineOfOnePoint) {
    auto reference = edgeScan(30.0, 0.0, partPose());
    const auto part = edgeScan(0.0, 2.0, partPose());
    _ScanLine<double>& first = *reference->surfaces.front()->at(0)->getScanLine();
    // Points past the first are deleted before resize drops their pointers, which leaves the first
    // line with one point.
    for (std::size_t i = 1; i < first.points.size(); ++i)
        delete first.points[i];
    first.points.resize(1);
    _FeatEdgeRefPair<double> nominal;
    expectNotCadReference([&] { nominal.extractPair(*reference, *part); });
}

TEST(EdgeRefPairCheck, RejectsLinesThatTurnTooUnevenly) {
    const auto part = edgeScan(0.0, 2.0, partPose());
    _FeatEdgeRefPair<double> nominal;
    // A turn size of 0.3 is refused and 0.15 is accepted, so the check's limit lies between them.
    expectNotCadReference([&] { nominal.extractPair(*zigZagSet(0.3, 5, 40), *part); });
    expectCadReferenceAccepted([&] { nominal.extractPair(*zigZagSet(0.15, 5, 40), *part); });
}

// Lines of 3 or 4 points count no turn at all; one uneven line among them still decides.
TEST(EdgeRefPairCheck, LinesWithoutTurnsTakeNoPart) {
    const auto part = edgeScan(0.0, 2.0, partPose());
    _FeatEdgeRefPair<double> nominal;
    for (const int points : {3, 4}) {
        // When every line is this short, even straight lines are refused.
        expectNotCadReference([&] { nominal.extractPair(*zigZagSet(0.0, 5, points), *part); });
        // One uneven 40-point line with nine short straight ones is still refused, so the short
        // lines do not water down its turns.
        std::vector<std::vector<MathVector>> lines{zigZagLine(0.0, 0.3, 40)};
        for (int k = 1; k < 10; ++k)
            lines.push_back(zigZagLine(500.0 * k, 0.0, points));
        expectNotCadReference([&] { nominal.extractPair(*setOfLines(lines), *part); });
    }
}

// Unposed, so that a move of 10.0 is exactly 10.0.
TEST(EdgeRefPairCheck, RejectsThePartsOwnScanData) {
    const auto reference = edgeScan(0.0, 0.0, MathMatrix());
    _FeatEdgeRefPair<double> nominal;
    expectNotCadReference([&] { nominal.extractPair(*reference, *reference); });
    for (const double move : {9.99, 10.0}) {
        auto part = std::make_unique<_ScanSet<double>>(*reference);
        _ScanPoint<double>& point = *part->surfaces.front()->at(40)->getScanLine()->points[30];
        point.position().setCoordinates(point.position().getCoordinates() + MathVector(0.0, 0.0, move));
        // A move of 9.99 still counts as the same data and 10.0 does not, so isSameScanData's
        // limit lies between them.
        EXPECT_EQ(_FeatEdgeRefPair<double>::isSameScanData(*reference, *part), move < 10.0);
        if (move < 10.0) {
            expectNotCadReference([&] { nominal.extractPair(*reference, *part); });
        } else {
            // Once the data differs, the unposed reference passes the check and the whole
            // extraction succeeds.
            EXPECT_NO_THROW(nominal.extractPair(*reference, *part));
        }
    }
}

TEST(EdgeRefPairCheck, SetsOfOtherShapesAreDistinct) {
    const auto reference = edgeScan(0.0, 0.0, MathMatrix());
    const auto fewerLines = setOfLines({zigZagLine(0.0, 0.0, 10)});
    const _ScanSet<double> noSurface(0);
    // A set with a different number of lines, or with no surface, is never judged the same data.
    EXPECT_FALSE(_FeatEdgeRefPair<double>::isSameScanData(*reference, *fewerLines));
    EXPECT_FALSE(_FeatEdgeRefPair<double>::isSameScanData(*reference, noSurface));
    _FeatEdgeRefPair<double> nominal;
    // No reference surface: nothing to judge smooth.
    expectNotCadReference([&] { nominal.extractPair(noSurface, *reference); });
}

} // namespace
} // namespace ZELM
