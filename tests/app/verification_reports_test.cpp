/*
 * Calls the document's report builders directly, with features placed on the renderer, and checks
 * the exact text shown and logged. The reports cover fit statistics, the spread of per-set centres
 * around a given centre, the centre list with pairwise distances, and ball bar lengths.
 * Coordinates are given in micrometres and printed in the current unit with three decimals. The
 * centre statistics leave out the first feature, which stands for the merged result, while the
 * centre list and distances count every feature.
 */
#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "core/math_stat.h"
#include "tests/app/document_fixture.h"
#include "tests/app/scripted_feature.h"

namespace {

using VerificationReportsTest = DocumentTest;

TEST_F(VerificationReportsTest, StatisticsWithMean) {
    const std::string text = "Sphere fit on all scan data:\r\n\r\n"
                             "Radius Statistics:\r\n"
                             " Avg. Radius =   12.700 mm\r\n\r\n"
                             " Total Points  =   1234\r\n\r\n"
                             " Avg. Error    =  0.002 mm\r\n"
                             " 1-sigma Error =  0.003 mm\r\n"
                             " Max Error     =  0.011 mm\r\n";
    ui_.expectResult(text);
    // The count 1234 and the mean 12700 µm appear as Total Points and 12.700 mm. The last three
    // values, 2, 3 and 11 µm, become the average, 1-sigma and maximum error. 13000 and 12000
    // appear nowhere in the text.
    doc_->showStatistics(ZELM::MathStat<double>(1234, 12700.0, 13000.0, 12000.0, 2.0, 3.0, 11.0),
                         "Sphere fit on all scan data", "Radius", true, true);
    EXPECT_EQ(lastLogEntry(), text);
}

TEST_F(VerificationReportsTest, StatisticsWithoutMeanAndWithoutLog) {
    // In inches, 25400, 50800 and 254000 µm print as 1, 2 and 10 with the inch label.
    setUnit(UnitSystem::Inch);
    ui_.expectResult("Plane fit:\r\n\r\n"
                     "Plane Statistics:\r\n"
                     " Avg. Value = (N/A) 0.0 \"\r\n\r\n"
                     " Total Points  =     12\r\n\r\n"
                     " Avg. Error    =  1.000 \"\r\n"
                     " 1-sigma Error =  2.000 \"\r\n"
                     " Max Error     = 10.000 \"\r\n");
    doc_->showStatistics(ZELM::MathStat<double>(12, 5.0, 6.0, 4.0, 25400.0, 50800.0, 254000.0), "Plane fit",
                         "Plane", false, false);
    // Only the fixture's entry remains: with both flags false the mean reads (N/A) and nothing is
    // logged.
    EXPECT_EQ(logEntries().size(), 1u);
}

TEST_F(VerificationReportsTest, CenterStatisticsSkipTheMergedResult) {
    auto& renderer = doc_->renderer();
    // The first feature stands for the merged result and sits exactly at the given centre.
    renderer.addFeature(sphereAt(10000.0, 20000.0, 30000.0));
    renderer.addFeature(sphereAt(10300.0, 20400.0, 30000.0));
    renderer.addFeature(sphereAt(10000.0, 20000.0, 28800.0));
    renderer.addFeature(sphereAt(10000.0, 20000.0, 30000.0));
    // The other three deviate from the centre by 0.5, 1.2 and 0 mm. That gives a mean of 1.7/3 =
    // 0.567, a sample sigma of sqrt(0.7267/2) = 0.603 and a maximum of 1.2. These figures are the
    // same in any order, so they do not show which feature was skipped.
    const std::string text = "Feature center statistics:\r\n\r\n"
                             "Number of Features = 3\r\n\r\n"
                             "Average Center of Feature:\r\n"
                             "   X =    10.000 mm\r\n"
                             "   Y =    20.000 mm\r\n"
                             "   Z =    30.000 mm\r\n\r\n"
                             "Deviation:\r\n"
                             "   Average =  0.567 mm\r\n"
                             "   1-sigma =  0.603 mm\r\n"
                             "   Maximum =  1.200 mm\r\n";
    ui_.expectResult(text);
    doc_->showCenterStatistics(ZELM::_GeoPoint<double>(10000.0, 20000.0, 30000.0));
    EXPECT_EQ(lastLogEntry(), text);
}

// One scan set: one per-set centre, 1-sigma 0, average equal to the maximum.
TEST_F(VerificationReportsTest, CenterStatisticsOfOneSet) {
    doc_->renderer().addFeature(sphereAt(0.0, 0.0, 0.0));
    // (0,3,4) µm lies 5 µm from the origin, so a deviation of 0.005 mm shows that the first
    // feature was the one left out.
    doc_->renderer().addFeature(sphereAt(0.0, 3.0, 4.0));
    ui_.expectResult(
        "Feature center statistics:\r\n\r\nNumber of Features = 1\r\n\r\nAverage Center of Feature:\r\n"
        "   X =     0.000 mm\r\n   Y =     0.000 mm\r\n   Z =     0.000 mm\r\n\r\nDeviation:\r\n"
        "   Average =  0.005 mm\r\n   1-sigma =  0.000 mm\r\n   Maximum =  0.005 mm\r\n");
    doc_->showCenterStatistics(ZELM::_GeoPoint<double>(0.0, 0.0, 0.0));
}

// No per-set result: the count reads 0 and nothing is divided by it.
TEST_F(VerificationReportsTest, CenterStatisticsWithoutPerSetResults) {
    doc_->renderer().addFeature(sphereAt(1000.0, -2000.0, 0.0));
    // The average centre printed is the point passed in, since there is no per-set centre to
    // average.
    const std::string text =
        "Feature center statistics:\r\n\r\nNumber of Features = 0\r\n\r\n"
        "Average Center of Feature:\r\n"
        "   X =     1.000 mm\r\n   Y =    -2.000 mm\r\n   Z =     0.000 mm\r\n\r\nDeviation:\r\n"
        "   Average =  0.000 mm\r\n   1-sigma =  0.000 mm\r\n   Maximum =  0.000 mm\r\n";
    ui_.expectResult(text);
    doc_->showCenterStatistics(ZELM::_GeoPoint<double>(1000.0, -2000.0, 0.0));
    EXPECT_EQ(lastLogEntry(), text);
}

TEST_F(VerificationReportsTest, CentreListAndDistances) {
    auto& renderer = doc_->renderer();
    // In millimetres the centres are (1,2,3), (4,6,3) and (1,2,15). The distances are 5, 12 and
    // sqrt(9+16+144) = 13, with mean 10 and sample sigma sqrt((25+4+9)/2) = 4.359, three times
    // which is 13.077. All three features count here.
    renderer.addFeature(sphereAt(1000.0, 2000.0, 3000.0));
    renderer.addFeature(sphereAt(4000.0, 6000.0, 3000.0));
    renderer.addFeature(sphereAt(1000.0, 2000.0, 15000.0));
    // Written with bare line feeds and passed through asLogged; that same form is expected on
    // screen and in the log.
    const std::string centresLog = "Feature Center Positions (mm):\n\n"
                                   "        X        Y        Z\n"
                                   "C1 =   1.000    2.000    3.000\n"
                                   "C2 =   4.000    6.000    3.000\n"
                                   "C3 =   1.000    2.000   15.000\n";
    const std::string summary = "\r\nDistance statistics:\r\n\r\n"
                                "  No. of distances = 3\r\n\r\n"
                                "  Average = 10.000 mm\r\n"
                                "  1-sigma =  4.359 mm\r\n"
                                "  3-sigma = 13.077 mm\r\n"
                                "  Maximum = 13.000 mm\r\n";
    // Pair lines come first, followed by the same summary block the distance commands print.
    const std::string distancesLog = "Distance<1,2> =   5.000 mm\n"
                                     "Distance<1,3> =  12.000 mm\n"
                                     "Distance<2,3> =  13.000 mm\n" +
                                     summary;
    ui_.expectResult(asLogged(centresLog)).expectResult(asLogged(distancesLog));
    doc_->showFeatureCenters();
    EXPECT_EQ(lastLogEntry(), asLogged(centresLog));
    doc_->showDistanceStatistics();
    EXPECT_EQ(lastLogEntry(), asLogged(distancesLog));
}

TEST_F(VerificationReportsTest, DistancesOfFourResultsInPairOrder) {
    auto& renderer = doc_->renderer();
    // Pairs are listed as i with every later j: (1,2), (1,3), (1,4), (2,3), (2,4), (3,4).
    for (double x : {0.0, 1000.0, 3000.0, 6000.0}) {
        renderer.addFeature(sphereAt(x, 0.0, 0.0));
    }
    // Distances 1, 3, 6, 2, 5, 3 mm: mean 10/3, sigma sqrt(((84 - 400/6) / 5)) = sqrt(3.4666...).
    ui_.expectResult("Distance<1,2> =   1.000 mm\r\n"
                     "Distance<1,3> =   3.000 mm\r\n"
                     "Distance<1,4> =   6.000 mm\r\n"
                     "Distance<2,3> =   2.000 mm\r\n"
                     "Distance<2,4> =   5.000 mm\r\n"
                     "Distance<3,4> =   3.000 mm\r\n"
                     "\r\nDistance statistics:\r\n\r\n  No. of distances = 6\r\n\r\n"
                     "  Average =  3.333 mm\r\n  1-sigma =  1.862 mm\r\n  3-sigma =  5.586 mm\r\n"
                     "  Maximum =  6.000 mm\r\n");
    doc_->showDistanceStatistics();
}

TEST_F(VerificationReportsTest, CentresInInches) {
    // The header takes the inch label, and each coordinate is divided by 25400, so -2540 µm prints
    // as -0.100.
    setUnit(UnitSystem::Inch);
    doc_->renderer().addFeature(sphereAt(25400.0, 50800.0, -2540.0));
    ui_.expectResult("Feature Center Positions (\"):\r\n\r\n        X        Y        Z\r\n"
                     "C1 =   1.000    2.000   -0.100\r\n");
    doc_->showFeatureCenters();
}

TEST_F(VerificationReportsTest, BallBarPairsConsecutiveResultsAndLeavesTheLastOneOut) {
    auto& renderer = doc_->renderer();
    // Features pair as 1 with 2 and 3 with 4, starting at the first. (0,0,0) to (3,4,0) mm is
    // 5.000, and (0,0,0) to (0,0,4.9) mm is 4.900, so the deviations from the nominal 5 are 0 and
    // -0.100. The fifth feature has no partner.
    renderer.addFeature(sphereAt(0.0, 0.0, 0.0));
    renderer.addFeature(sphereAt(3000.0, 4000.0, 0.0));
    renderer.addFeature(sphereAt(0.0, 0.0, 0.0));
    renderer.addFeature(sphereAt(0.0, 0.0, 4900.0));
    renderer.addFeature(sphereAt(9.0, 9.0, 9.0));
    const std::string log = "Bar Length:\n   Nominal   =     5.000 mm\n\n"
                            "Length 1\n   Actual    =     5.000 mm\n   Dev.      =     0.000 mm\n\n"
                            "Length 2\n   Actual    =     4.900 mm\n   Dev.      =    -0.100 mm\n\n";
    ui_.expectResult(asLogged(log));
    // The nominal is passed in micrometres and printed in the display unit.
    doc_->showBallBarLengths(5000.0);
    EXPECT_EQ(lastLogEntry(), asLogged(log));
}

} // namespace
