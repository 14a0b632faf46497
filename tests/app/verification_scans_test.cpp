/*
 * Runs the Verify commands end to end over synthetic scan sets, each placed by its own pose, and
 * compares every report and log entry exactly. The single-target commands first fit all sets
 * merged while the fit threshold is changed, and show radius statistics for the sphere and hole
 * commands. They then extract one target per set and show the spread of those centres. A result
 * callback reads the threshold while it is in force, and the test checks it is restored
 * afterwards. The distance and ball bar commands list per-set centres and pair them. A set whose
 * extraction fails produces an algorithm error message and is left out.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "errors/rv_exception.h"
#include "core/scan_set.h"
#include "fit/feat_threshold.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

// The Verify commands over synthetic scans, one target per scan set as the commands expect. Without
// noise every fit finds its target where it was put, so the reports are known to the last digit.
namespace {

namespace ts = ZELM::testing_support;
using ZELM::MathVector;

// Turned about the part's z axis, then moved: the part keeps its geometry, the scanner's lines cross
// it differently (a plate and a cube corner seen along its diagonal look the same after the turn).
ZELM::MathMatrix turnedAboutZ(double degrees, const MathVector& origin) {
    // Degrees are turned into radians. The nine values carry cos a and sin a in the pattern of a
    // turn about z, and origin is passed as the translation.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return ZELM::MathMatrix(std::cos(a), -std::sin(a), 0.0, std::sin(a), std::cos(a), 0.0, 0.0, 0.0, 1.0,
                            origin);
}

class VerificationScansTest : public DocumentTest {
protected:
    // The document's list takes raw pointers, so the set is released from its unique_ptr into it.
    void add(std::unique_ptr<ZELM::_ScanSet<double>> set) { doc_->scanSets().push_back(set.release()); }

    void addSphere(double tiltX, double tiltY, const MathVector& centre) {
        ts::ScanOptions options;
        options.pose = ts::makePose(tiltX, tiltY, centre);
        // At 400 µm between lines and between points, one default cap gives 2348 points and three
        // give 7044, whatever the tilts used here.
        options.lineSpacing = 400.0;
        options.pointSpacing = 400.0;
        add(ts::scanSphereCap(ts::SphereCap{}, options));
    }
    void addPlate(double turn, const MathVector& holeCentre) {
        ts::ScanOptions options;
        options.pose = turnedAboutZ(turn, holeCentre);
        options.lineSpacing = 400.0;
        // Plates and vertices are sampled twice as densely along a line as spheres, with lines
        // still 400 µm apart.
        options.pointSpacing = 200.0;
        add(ts::scanPlateWithHole(ts::PlateWithHole{}, options));
    }
    void addVertex(double turn, const MathVector& vertex) {
        ts::ScanOptions options;
        options.pose = turnedAboutZ(turn, vertex);
        options.lineSpacing = 400.0;
        options.pointSpacing = 200.0;
        add(ts::scanThreePlaneVertex(ts::ThreePlaneVertex{}, options));
    }

    // The log entries written by the command, after the start entry.
    std::vector<std::string> commandEntries() const {
        auto entries = logEntries();
        // The fixture writes one entry before any command; erasing it needs that entry to exist
        // and leaves only what the command logged.
        entries.erase(entries.begin());
        return entries;
    }
};

TEST_F(VerificationScansTest, SingleSphereTargetSeenFromThreePositions) {
    const MathVector centre(100000.0, 50000.0, 20000.0);
    // The same ball at (100, 50, 20) mm is seen with three different tilts, one per set.
    addSphere(0.0, 0.0, centre);
    addSphere(25.0, 0.0, centre);
    addSphere(0.0, -25.0, centre);
    auto* sphereThreshold = ZELM::FeatSystemSphereFitThreshold::instance();
    const double before = sphereThreshold->getValue();
    double during = 0.0;
    const std::string statistics = "Sphere fit on all scan data:\r\n\r\n"
                                   "Radius Statistics:\r\n"
                                   " Avg. Radius =   12.700 mm\r\n\r\n"
                                   " Total Points  =   7044\r\n\r\n"
                                   " Avg. Error    =  0.000 mm\r\n"
                                   " 1-sigma Error =  0.000 mm\r\n"
                                   " Max Error     =  0.000 mm\r\n";
    const std::string centres = "Feature center statistics:\r\n\r\n"
                                "Number of Features = 3\r\n\r\n"
                                "Average Center of Feature:\r\n"
                                "   X =   100.000 mm\r\n"
                                "   Y =    50.000 mm\r\n"
                                "   Z =    20.000 mm\r\n\r\n"
                                "Deviation:\r\n"
                                "   Average =  0.000 mm\r\n"
                                "   1-sigma =  0.000 mm\r\n"
                                "   Maximum =  0.000 mm\r\n";
    std::size_t scanned = 0;
    for (const auto* set : doc_->scanSets()) {
        scanned += ts::collectPoints(*set).size();
    }
    // Counting every set's points ahead of the command ties the merged fit's Total Points line to
    // the sum of the per-set scans.
    ASSERT_EQ(scanned, 7044u); // every point of the three caps counts in the merged fit
    // The callback runs while the statistics result is being shown, so during captures the
    // threshold in force for the merged sphere fit.
    ui_.expectResult(statistics, [&] { during = sphereThreshold->getValue(); }).expectResult(centres);
    doc_->OnSingleSphereTarget();
    // For spheres the threshold is lifted to 1e100 while the merged fit runs.
    EXPECT_EQ(during, 1e100);
    EXPECT_EQ(sphereThreshold->getValue(), before);
    // Only the two results are logged, in the order shown.
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{statistics, centres}));
    // Four features: the merged result plus one centre per set.
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 4u);
}

// The merged set holds deep copies of the first surface of every set, in list order.
TEST_F(VerificationScansTest, MergeCopiesTheFirstSurfacesDeeply) {
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 3000.0));
    addSphere(30.0, 0.0, MathVector(-5000.0, 0.0, 0.0));
    const auto merged = doc_->mergeScanSets();
    ASSERT_EQ(merged->surfaces.size(), 2u);
    std::vector<MathVector> expected;
    for (const auto* set : doc_->scanSets()) {
        const auto points = ts::collectPoints(*set);
        expected.insert(expected.end(), points.begin(), points.end());
    }
    // The merged points equal the sets' points joined in list order, compared point for point.
    EXPECT_EQ(ts::collectPoints(*merged), expected);
    const auto* original = doc_->scanSets().front()->surfaces.front();
    EXPECT_EQ(merged->surfaces[0]->complete, original->complete);
    EXPECT_EQ(merged->surfaces[0]->frames.size(), original->frames.size());
    // Same frame count, different frame pointers: the frames are copied, not shared with the
    // original set.
    EXPECT_NE(merged->surfaces[0]->frames[0], original->frames[0]);
}

// An error outside the extraction (here raised while the merged fit's box is open) ends the command
// with an algorithm error report, and the raised threshold does not outlive it.
TEST_F(VerificationScansTest, AnErrorAfterTheMergedFitLeavesNoThresholdRaised) {
    addSphere(0.0, 0.0, MathVector(100000.0, 50000.0, 20000.0));
    auto* sphereThreshold = ZELM::FeatSystemSphereFitThreshold::instance();
    const double before = sphereThreshold->getValue();
    // The exception's own text, used below to build the expected error line.
    const std::string what = ZELM::EMathDivisionByZero().what();
    ui_.expectResult(
           "Sphere fit on all scan data:\r\n\r\nRadius Statistics:\r\n Avg. Radius =   12.700 mm\r\n\r\n"
           " Total Points  =   2348\r\n\r\n Avg. Error    =  0.000 mm\r\n 1-sigma Error =  0.000 mm\r\n"
           " Max Error     =  0.000 mm\r\n",
           [] { throw ZELM::EMathDivisionByZero(); })
        .expectMessage("Algorithm Error: " + what + "\r\n", "Extracting Feature", MessageButtons::Ok,
                       MessageAnswer::Ok);
    doc_->OnSingleSphereTarget();
    EXPECT_EQ(sphereThreshold->getValue(), before);
    // Only the error is logged; the statistics result interrupted by the throw is not.
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{asLogged("Algorithm Error: " + what + "\r\n")}));
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 1u); // no per-set extraction followed
}

TEST_F(VerificationScansTest, SphereDistance) {
    addSphere(0.0, 0.0, MathVector(10000.0, 20000.0, 30000.0));
    addSphere(10.0, 0.0, MathVector(40000.0, 60000.0, 30000.0));
    // Centres at (10,20,30), (40,60,30) and (10,20,150) mm give distances 50, 120 and 130. The
    // mean is 100 and the sample sigma sqrt((2500+400+900)/2) = 43.589, three times which is
    // 130.767.
    addSphere(0.0, 10.0, MathVector(10000.0, 20000.0, 150000.0));
    const std::string centres = "Feature Center Positions (mm):\n\n"
                                "        X        Y        Z\n"
                                "C1 =  10.000   20.000   30.000\n"
                                "C2 =  40.000   60.000   30.000\n"
                                "C3 =  10.000   20.000  150.000\n";
    const std::string distances =
        "Distance<1,2> =  50.000 mm\n"
        "Distance<1,3> = 120.000 mm\n"
        "Distance<2,3> = 130.000 mm\n"
        "\r\nDistance statistics:\r\n\r\n  No. of distances = 3\r\n\r\n"
        "  Average = 100.000 mm\r\n  1-sigma = 43.589 mm\r\n  3-sigma = 130.767 mm\r\n"
        "  Maximum = 130.000 mm\r\n";
    // The centre list and the distances are two separate results, each logged as shown.
    ui_.expectResult(asLogged(centres)).expectResult(asLogged(distances));
    doc_->OnSphereDistance();
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{asLogged(centres), asLogged(distances)}));
}

TEST_F(VerificationScansTest, BallBarLengthPairsBallOneAndTwoOfEachPosition) {
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 3000.0));
    addSphere(0.0, 0.0, MathVector(301000.0, 2000.0, 3000.0));
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 50000.0));
    addSphere(0.0, 0.0, MathVector(1000.0, 302100.0, 50000.0));
    // Sets pair in list order, 1 with 2 and 3 with 4. (1,2,3) to (301,2,3) mm is 300.000 and
    // (1,2,50) to (1,302.1,50) is 300.100, so the deviations from 299.9 are 0.100 and 0.200.
    addSphere(0.0, 0.0, MathVector(7000.0, 8000.0, 9000.0)); // unpaired: not reported
    const std::string report = "Bar Length:\n   Nominal   =   299.900 mm\n\n"
                               "Length 1\n   Actual    =   300.000 mm\n   Dev.      =     0.100 mm\n\n"
                               "Length 2\n   Actual    =   300.100 mm\n   Dev.      =     0.200 mm\n\n";
    // The dialog starts at 0.000, and the answer 299.9 is read in display units.
    ui_.expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"}, std::vector<std::string>{"299.9"})
        .expectResult(asLogged(report));
    doc_->OnBallBarLength();
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{asLogged(report)}));
}

// A set whose ball is not found leaves its own bar unmeasured; the bars after it still pair the right
// balls.
TEST_F(VerificationScansTest, BallBarWithOneFailingSetKeepsThePairing) {
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 3000.0));
    addSphere(0.0, 0.0, MathVector(301000.0, 2000.0, 3000.0));
    // A complete surface with no frames: no ball is found in this set, the third in the list.
    auto* empty = new ZELM::_ScanSet<double>();
    empty->surfaces.push_back(new ZELM::_ScanSurface<double>());
    empty->surfaces.back()->complete = 1;
    doc_->scanSets().push_back(empty);
    // This ball would have been set 3's partner, so bar 2 is reported as not measured rather than
    // paired with it; sets 5 and 6 still form bar 3.
    addSphere(0.0, 0.0, MathVector(9000.0, 9000.0, 9000.0));
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 50000.0));
    addSphere(0.0, 0.0, MathVector(1000.0, 302100.0, 50000.0));
    const std::string report = "Bar Length:\n   Nominal   =   299.900 mm\n\n"
                               "Length 1\n   Actual    =   300.000 mm\n   Dev.      =     0.100 mm\n\n"
                               "Length 2\n   Not measured: no ball found in scan set 3\n\n"
                               "Length 3\n   Actual    =   300.100 mm\n   Dev.      =     0.200 mm\n\n";
    ui_.expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"}, std::vector<std::string>{"299.9"})
        .expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok)
        .expectResult(asLogged(report));
    doc_->OnBallBarLength();
    EXPECT_EQ(commandEntries().back(), asLogged(report));
}

// In inches the nominal is read in inches and every number is shown in them.
TEST_F(VerificationScansTest, BallBarLengthInInches) {
    setUnit(UnitSystem::Inch);
    addSphere(0.0, 0.0, MathVector(1000.0, 2000.0, 3000.0));
    // 257540 - 1000 = 256540 µm, which is 10.1 inches, so the deviation from a nominal of 10 is
    // 0.100.
    addSphere(0.0, 0.0, MathVector(257540.0, 2000.0, 3000.0));
    const std::string report = "Bar Length:\n   Nominal   =    10.000 \"\n\n"
                               "Length 1\n   Actual    =    10.100 \"\n   Dev.      =     0.100 \"\n\n";
    // The answer 10 is taken as inches and printed as 10.000 with the inch label.
    ui_.expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"}, std::vector<std::string>{"10"})
        .expectResult(asLogged(report));
    doc_->OnBallBarLength();
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{asLogged(report)}));
}

TEST_F(VerificationScansTest, SingleHoleTargetWithOneSetFailing) {
    const MathVector centre(-20000.0, 30000.0, 5000.0);
    // The same hole at (-20, 30, 5) mm is scanned unturned and turned 30 degrees, with a failing
    // set between the two plates.
    addPlate(0.0, centre);
    auto* empty = new ZELM::_ScanSet<double>();
    empty->surfaces.push_back(new ZELM::_ScanSurface<double>());
    empty->surfaces.back()->complete = 1;
    doc_->scanSets().push_back(empty);
    addPlate(30.0, centre);
    auto* holeThreshold = ZELM::FeatSystemHoleFitThreshold::instance();
    const double before = holeThreshold->getValue();
    double during = 0.0;
    const std::string centres = "Feature center statistics:\r\n\r\n"
                                "Number of Features = 2\r\n\r\n"
                                "Average Center of Feature:\r\n"
                                "   X =   -20.000 mm\r\n"
                                "   Y =    30.000 mm\r\n"
                                "   Z =     5.000 mm\r\n\r\n"
                                "Deviation:\r\n"
                                "   Average =  0.000 mm\r\n"
                                "   1-sigma =  0.000 mm\r\n"
                                "   Maximum =  0.000 mm\r\n";
    // The hole's edge is found between the scanner's points, so the merged fit of the two plates is
    // not exact.
    const std::string statistics = "Hole fit on all scan data:\r\n\r\n"
                                   "Radius Statistics:\r\n"
                                   " Avg. Radius =    5.027 mm\r\n\r\n"
                                   " Total Points  =     68\r\n\r\n"
                                   " Avg. Error    =  0.027 mm\r\n"
                                   " 1-sigma Error =  0.023 mm\r\n"
                                   " Max Error     =  0.064 mm\r\n";
    // The failing set puts one message between the merged statistics and the centre statistics.
    ui_.expectResult(statistics, [&] { during = holeThreshold->getValue(); })
        .expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok)
        .expectResult(centres);
    doc_->OnSingleHoleTarget();
    // For holes the threshold is doubled during the merged fit rather than lifted to 1e100 as for
    // spheres.
    EXPECT_EQ(during, 2.0 * before);
    EXPECT_EQ(holeThreshold->getValue(), before);
    // Three features: the merged result and the two sets whose hole was found.
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 3u);
    const auto entries = commandEntries();
    // With the start entry dropped: the merged statistics, the failed set's error, then the centre
    // statistics.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], statistics);
    EXPECT_EQ(entries[1].rfind("Algorithm Error: ", 0), 0u);
    EXPECT_EQ(entries[2], centres);
}

TEST_F(VerificationScansTest, HoleDistance) {
    addPlate(0.0, MathVector(10000.0, 10000.0, 10000.0));
    // The centres (10,10,10) and (70,90,10) mm lie sqrt(60²+80²) = 100 mm apart; with a single
    // distance the sigma prints as 0.
    addPlate(45.0, MathVector(70000.0, 90000.0, 10000.0));
    const std::string centres = "Feature Center Positions (mm):\n\n"
                                "        X        Y        Z\n"
                                "C1 =  10.000   10.000   10.000\n"
                                "C2 =  70.000   90.000   10.000\n";
    const std::string distances =
        "Distance<1,2> = 100.000 mm\n"
        "\r\nDistance statistics:\r\n\r\n  No. of distances = 1\r\n\r\n"
        "  Average = 100.000 mm\r\n  1-sigma =  0.000 mm\r\n  3-sigma =  0.000 mm\r\n"
        "  Maximum = 100.000 mm\r\n";
    ui_.expectResult(asLogged(centres)).expectResult(asLogged(distances));
    doc_->OnHoleDistance();
}

TEST_F(VerificationScansTest, SingleVertexCornerTargetShowsNoMergedStatistics) {
    const MathVector vertex(5000.0, 6000.0, 7000.0);
    addVertex(0.0, vertex);
    addVertex(120.0, vertex);
    // The same vertex is seen after turns of 0, 120 and 240 degrees about z, one per set.
    addVertex(240.0, vertex);
    auto* planeThreshold = ZELM::FeatSystemPlaneFitThreshold::instance();
    const double before = planeThreshold->getValue();
    const std::string centres = "Feature center statistics:\r\n\r\n"
                                "Number of Features = 3\r\n\r\n"
                                "Average Center of Feature:\r\n"
                                "   X =     5.000 mm\r\n"
                                "   Y =     6.000 mm\r\n"
                                "   Z =     7.000 mm\r\n\r\n"
                                "Deviation:\r\n"
                                "   Average =  0.000 mm\r\n"
                                "   1-sigma =  0.000 mm\r\n"
                                "   Maximum =  0.000 mm\r\n";
    // Only the centre statistics are shown: this command puts up no merged fit statistics.
    ui_.expectResult(centres);
    doc_->OnSingleVertexCornerTarget();
    // The plane threshold is left as the command found it.
    EXPECT_EQ(planeThreshold->getValue(), before);
    EXPECT_EQ(commandEntries(), (std::vector<std::string>{centres}));
}

TEST_F(VerificationScansTest, VertexCornerDistance) {
    addVertex(0.0, MathVector(1000.0, 2000.0, 3000.0));
    // The two vertices differ only in z, 3 and 28 mm, so they are 25 mm apart.
    addVertex(120.0, MathVector(1000.0, 2000.0, 28000.0));
    const std::string distances =
        "Distance<1,2> =  25.000 mm\n"
        "\r\nDistance statistics:\r\n\r\n  No. of distances = 1\r\n\r\n"
        "  Average = 25.000 mm\r\n  1-sigma =  0.000 mm\r\n  3-sigma =  0.000 mm\r\n"
        "  Maximum = 25.000 mm\r\n";
    ui_.expectResult(asLogged("Feature Center Positions (mm):\n\n        X        Y        Z\n"
                              "C1 =   1.000    2.000    3.000\n"
                              "C2 =   1.000    2.000   28.000\n"))
        .expectResult(asLogged(distances));
    doc_->OnVertexCornerDistance();
}

} // namespace
