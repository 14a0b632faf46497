#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_vertex_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/point_list_scan.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::ScanOptions;
using testing_support::scanThreePlaneVertex;
using testing_support::ThreePlaneVertex;

// The refinement patches sit about 5 patch radii (25 mm) back from the vertex along the mean normal,
// so the faces reach well beyond 15 mm from their edges.
constexpr double kHalfWidth = 25000.0;

ScanOptions cornerScanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 250.0;
    options.pointSpacing = 250.0;
    return options;
}

MathVector unit(MathVector v) {
    return v.normalize();
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return pose.apply(v) - pose.getTranslation();
}

// The outward mean normal of the corner in scan coordinates.
MathVector expectedOrientation(const ThreePlaneVertex& corner, const MathMatrix& pose) {
    return unit(rotated(pose, corner.normals[0] + corner.normals[1] + corner.normals[2]));
}

struct CornerCase {
    const char* name;
    ThreePlaneVertex corner;
};

ThreePlaneVertex skewedCorner() {
    ThreePlaneVertex corner;
    corner.normals[0] = unit(MathVector(0.75, 0.1, 0.65));
    corner.normals[1] = unit(MathVector(-0.35, 0.7, 0.6));
    corner.normals[2] = unit(MathVector(-0.45, -0.55, 0.7));
    corner.halfWidth = kHalfWidth;
    return corner;
}

ThreePlaneVertex cubeCorner() {
    ThreePlaneVertex corner;
    corner.halfWidth = kHalfWidth;
    return corner;
}

class VertexCornerExtraction : public ::testing::TestWithParam<CornerCase> {};

TEST_P(VertexCornerExtraction, ExactCornerGivesTheVertexWithinANanometre) {
    const ThreePlaneVertex& corner = GetParam().corner;
    const ScanOptions options = cornerScanner();
    const auto scan = scanThreePlaneVertex(corner, options);
    _FeatVertexCorner<double> nominal;

    const auto result = nominal.extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.getTranslation()), 1e-3);
    EXPECT_NEAR(result->getOrientation().dot(expectedOrientation(corner, options.pose)), 1.0, 1e-12);
    EXPECT_EQ(result->getSearchRadius(), 0.0);
    EXPECT_THROW(result->getAxisStatistics(0), EFeatAxisStatisticsNotFound);
    EXPECT_EQ(result->getIntermediateResult().size(), 0u);
    EXPECT_EQ(nominal.getIntermediateResult().size(), 0u);
}

TEST_P(VertexCornerExtraction, NoisyCornerWithOutliersStaysWithinFiveMicrometres) {
    const ThreePlaneVertex& corner = GetParam().corner;
    ScanOptions options = cornerScanner();
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.01;
    options.outlierDistance = 2000.0;
    options.seed = 5;
    const auto scan = scanThreePlaneVertex(corner, options);

    const auto result = _FeatVertexCorner<double>().extract(*scan);

    // Each patch holds about a thousand points; the outliers 2 mm off their face, which would move the
    // vertex by tens of micrometres, are rejected by the plane fits. The vertex is accepted once it moves
    // less than 150 um, so the noise is not averaged further: measured 1.2 um (cube) and 2.5 um (skewed).
    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.getTranslation()), 5.0);
    EXPECT_NEAR(result->getOrientation().dot(expectedOrientation(corner, options.pose)), 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Corners, VertexCornerExtraction,
                         ::testing::Values(CornerCase{"CubeCornerAlongItsDiagonal", cubeCorner()},
                                           CornerCase{"SkewedCorner", skewedCorner()}),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

// A cube corner seen off its diagonal: the view tilted about x and y, then turned about the view axis.
ThreePlaneVertex cubeCornerSeenOff(double tiltX, double tiltY, double spinDegrees, double halfWidth) {
    const MathMatrix view = testing_support::makePose(tiltX, tiltY, MathVector(0.0, 0.0, 0.0));
    const double spin = spinDegrees * std::numbers::pi / 180.0;
    ThreePlaneVertex corner;
    for (MathVector& n : corner.normals)
        n = view.apply(MathVector(n.x * std::cos(spin) - n.y * std::sin(spin),
                                  n.x * std::sin(spin) + n.y * std::cos(spin), n.z));
    corner.halfWidth = halfWidth;
    return corner;
}

struct SmallCornerCase {
    const char* name;
    ThreePlaneVertex corner;
    double pointSpacing;
    double lineSpacing;
    double noiseSigma;
};

// Cube corners with faces of 10-13 mm seen up to 26 degrees off their diagonal, over the scanner's
// spacings and noise: the face search's patches must stay on one face (a patch across an edge shrinks
// about its seed until it fits one) and span two scan lines, and the refinement's patches,
// set back about 20 mm on large faces, must shrink with the faces. Each gives the vertex within the
// kind's accuracy.
const SmallCornerCase kSmallCorners[] = {
    {"ThirteenMillimetresTwentyOff", cubeCornerSeenOff(-20.0, 4.0, 350.0, 13000.0), 80.0, 800.0, 5.0},
    {"TenMillimetresFineAndNoisy", cubeCornerSeenOff(13.0, 14.0, 230.0, 10000.0), 20.0, 150.0, 15.0},
    {"TwelveMillimetresDenseLines", cubeCornerSeenOff(13.0, -1.0, 170.0, 12000.0), 20.0, 100.0, 15.0},
    {"TwelveMillimetresSeventeenOff", cubeCornerSeenOff(17.0, -1.0, 50.0, 12000.0), 20.0, 400.0, 5.0},
    {"TenMillimetresNearTheDiagonal", cubeCornerSeenOff(5.0, 3.0, 340.0, 10000.0), 30.0, 400.0, 10.0},
    {"TwelveMillimetresCoarsePoints", cubeCornerSeenOff(19.0, 3.0, 230.0, 12000.0), 150.0, 400.0, 10.0},
    {"ElevenMillimetresNoisyCoarsePoints", cubeCornerSeenOff(15.0, -16.0, 100.0, 11000.0), 100.0, 228.0,
     13.0},
    {"ElevenMillimetresNoisyDenseLines", cubeCornerSeenOff(-18.0, 12.0, 200.0, 11000.0), 86.0, 129.0, 13.6},
    {"ElevenMillimetresSparseLines", cubeCornerSeenOff(-10.0, -18.0, 20.0, 11000.0), 46.0, 608.0, 11.6},
    {"ThirteenMillimetresSparseNoisyLines", cubeCornerSeenOff(15.0, -12.0, 240.0, 13000.0), 80.0, 600.0,
     15.0},
    // Ten lines on a face: the first seed's patch holds one line, which is passed over.
    {"TenMillimetresVerySparseNoisyLines", cubeCornerSeenOff(15.0, -22.0, 240.0, 10000.0), 80.0, 950.0, 15.0},
};

ScanOptions smallCornerScanner(const SmallCornerCase& c) {
    ScanOptions options = cornerScanner();
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.noiseSigma;
    options.noiseAlongWorldZ = true;
    options.seed = 11;
    return options;
}

class VertexCornerSmallFaces : public ::testing::TestWithParam<SmallCornerCase> {};

TEST_P(VertexCornerSmallFaces, VertexWithinTwentyFiveMicrometres) {
    const SmallCornerCase& c = GetParam();
    ScanOptions options = smallCornerScanner(c);
    const auto scan = scanThreePlaneVertex(c.corner, options);

    const auto result = _FeatVertexCorner<double>().extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_GT(result->getOrientation().dot(expectedOrientation(c.corner, options.pose)),
              std::cos(0.1 * std::numbers::pi / 180.0));
}

INSTANTIATE_TEST_SUITE_P(Corners, VertexCornerSmallFaces, ::testing::ValuesIn(kSmallCorners),
                         [](const ::testing::TestParamInfo<SmallCornerCase>& info) {
                             return info.param.name;
                         });

ThreePlaneVertex cornerWithNormals(MathVector a, MathVector b, MathVector c, double halfWidth) {
    ThreePlaneVertex corner;
    corner.normals[0] = unit(a);
    corner.normals[1] = unit(b);
    corner.normals[2] = unit(c);
    corner.halfWidth = halfWidth;
    return corner;
}

// Scans over the scanner's working range whose face search meets a stray or a scan line alone. Without
// a refusal text the vertex is given within the kind's accuracy.
struct RangeScanCase {
    const char* name;
    ThreePlaneVertex corner;
    ScanOptions options;
    const char* refusal;
};

const RangeScanCase kRangeScans[] = {
    // Strays 1.5 mm off the faces and lines broken by dropouts: a stray nearer the centroid than any
    // face is the seed of the second face and stays selected after it (it lies off every face found),
    // so it seeds the third search too, whose patch finds the second face again. The search sets that
    // stray's region aside and seeds again, rather than taking one face twice.
    {"AStraySeedingAFaceFoundBeforeIsPassedOver",
     cornerWithNormals({-0.1930, 0.8856, 0.4224}, {-0.6396, -0.4400, 0.6303}, {0.7441, -0.1485, 0.6514},
                       37000.0),
     {.pose = testing_support::makePose(-10.7, -42.2, MathVector(812345.0, -456789.0, 623456.0)),
      .lineSpacing = 215.1,
      .pointSpacing = 69.7,
      .noiseSigma = 8.0,
      .outlierFraction = 0.002,
      .outlierDistance = 1500.0,
      .dropoutLineFraction = 0.2,
      .dropoutLength = 862.0,
      .seed = 31047,
      .lineAngleDegrees = 24.5,
      .gridOffsetX = 13.4,
      .gridOffsetY = 18.7,
      .noiseAlongWorldZ = true},
     nullptr},
    // A 12 mm face seen steeply (its lines 1.2 mm apart on it) next to the centroid: the first seed's
    // patch holds the points of one scan line, whose plane is the line's own, 23 degrees off the face.
    // The search passes that line over and seeds again on the face, rather than leaving the third face
    // unfound and two faces nearly parallel.
    {"ASeedPatchOnOneScanLineIsPassedOver",
     cornerWithNormals({0.052007, 0.971156, 0.232705}, {-0.767001, -0.110383, 0.632079},
                       {0.639534, -0.211358, 0.739137}, 12017.0),
     {.pose = testing_support::makePose(10.6124, -26.1721, MathVector(812345.0, -456789.0, 623456.0)),
      .lineSpacing = 489.92,
      .pointSpacing = 95.81,
      .noiseSigma = 5.13,
      .outlierFraction = 0.002,
      .outlierDistance = 1500.0,
      .seed = 37451,
      .lineAngleDegrees = 2.3151,
      .gridOffsetX = 83.05,
      .gridOffsetY = 255.37,
      .noiseAlongWorldZ = true},
     nullptr},
    // A 5 mm search patch across the edge of the face seen most squarely, whose robust fit rejects
    // all but one scan line, not the seed's: the seed's line is passed over, and the next seed finds
    // the face, rather than the same seed tried again and again.
    {"ASeedPatchFittedToAnotherLineIsPassedOver",
     cornerWithNormals({-0.918390, -0.345515, 0.192818}, {0.384731, -0.665957, 0.639127},
                       {-0.092420, 0.661151, 0.744538}, 13176.0),
     {.pose = testing_support::makePose(22.7133, 20.3444, MathVector(812345.0, -456789.0, 623456.0)),
      .lineSpacing = 586.01,
      .pointSpacing = 42.99,
      .noiseSigma = 3.43,
      .dropoutLineFraction = 0.2,
      .dropoutLength = 932.8,
      .seed = 40384,
      .lineAngleDegrees = 6.8038,
      .gridOffsetX = 21.82,
      .gridOffsetY = 63.26,
      .noiseAlongWorldZ = true},
     nullptr},
    // A corner tilted 44 degrees with strays 1.5 mm off its faces: the face seen most squarely holds
    // many strays just beyond its band nearer the centroid than any point of the steepest face, and
    // each finds that face again. The first such stray sets aside the layer of strays on its side of
    // the face, rather than every stray taking a try of its own until none is left for the face.
    {"StraysBesideAFaceFoundArePassedOverTogether",
     cornerWithNormals({0.165709, 0.774973, 0.609883}, {-0.364073, -0.526672, 0.768159},
                       {0.916510, -0.349333, 0.194872}, 36462.3),
     {.pose = testing_support::makePose(43.9444, -6.9272, MathVector(812345.0, -456789.0, 623456.0)),
      .lineSpacing = 221.75,
      .pointSpacing = 80.74,
      .noiseSigma = 13.28,
      .outlierFraction = 0.002,
      .outlierDistance = 1500.0,
      .seed = 44857,
      .lineAngleDegrees = 38.0957,
      .gridOffsetX = 12.37,
      .gridOffsetY = 85.8,
      .noiseAlongWorldZ = true},
     nullptr},
    // A 12 mm face seen nearly edge-on (3 lines cross it where the search finds it): the refinement's
    // patch on it, set back from the vertex, keeps one scan line, whose plane would put the vertex
    // 1.5 mm off. It is refused.
    {"ARefinedFaceOnOneScanLineIsRefused",
     cornerWithNormals({-0.364107, 0.900131, 0.239144}, {-0.610927, -0.424639, 0.668169},
                       {0.702990, 0.097185, 0.704529}, 11784.0),
     {.pose = testing_support::makePose(8.7364, -32.2471, MathVector(812345.0, -456789.0, 623456.0)),
      .lineSpacing = 693.61,
      .pointSpacing = 120.27,
      .noiseSigma = 7.82,
      .outlierFraction = 0.003,
      .outlierDistance = 500.0,
      .outlierDistanceMin = 30.0,
      .dropoutLineFraction = 0.2,
      .dropoutLength = 1184.8,
      .seed = 39145,
      .lineAngleDegrees = 18.4578,
      .gridOffsetX = 24.62,
      .gridOffsetY = 687.04,
      .noiseAlongWorldZ = true},
     "VertexCorner-fit: Unable to fit a face on its patch."},
};

class VertexCornerRangeScans : public ::testing::TestWithParam<RangeScanCase> {};

TEST_P(VertexCornerRangeScans, VertexWithinTwentyFiveMicrometresOrTheKindsRefusal) {
    const RangeScanCase& c = GetParam();
    const auto scan = scanThreePlaneVertex(c.corner, c.options);

    if (c.refusal) {
        test::expectFeatureErrorCopy([&] { _FeatVertexCorner<double>().extract(*scan); },
                                     test::featureNotFoundText(c.refusal));
        return;
    }
    const auto result = _FeatVertexCorner<double>().extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), c.options.pose.getTranslation()), 25.0);
    EXPECT_GT(result->getOrientation().dot(expectedOrientation(c.corner, c.options.pose)),
              std::cos(0.1 * std::numbers::pi / 180.0));
}

INSTANTIATE_TEST_SUITE_P(Corners, VertexCornerRangeScans, ::testing::ValuesIn(kRangeScans),
                         [](const ::testing::TestParamInfo<RangeScanCase>& info) { return info.param.name; });

// With a search radius the orientation is turned to the nominal's side; without, the faces decide.
TEST(VertexCornerOrientation, SearchRadiusTurnsTheOrientationToTheNominalSide) {
    const ThreePlaneVertex corner = cubeCorner();
    const ScanOptions options = cornerScanner();
    const auto scan = scanThreePlaneVertex(corner, options);
    const MathVector outward = expectedOrientation(corner, options.pose);
    struct Case {
        double searchRadius;
        double nominalSide;
        double resultSide;
    };
    for (const Case c : {Case{0.0, -1.0, 1.0}, Case{1000.0, -1.0, -1.0}, Case{1000.0, 1.0, 1.0}}) {
        _FeatVertexCorner<double> nominal(_GeoPoint<double>(0.0, 0.0, 0.0), c.nominalSide * outward);
        nominal.setSearchRadius(c.searchRadius);

        const auto result = nominal.extract(*scan);

        EXPECT_NEAR(result->getOrientation().dot(outward), c.resultSide, 1e-12)
            << c.searchRadius << " " << c.nominalSide;
    }
}

// A flat plate: every seed falls on the same sheet, so the faces are parallel.
TEST(VertexCornerFailure, OneFlatSheetHasNoVertex) {
    const auto plate =
        testing_support::scanPlateWithHole(testing_support::PlateWithHole{kHalfWidth, 0.0}, cornerScanner());

    test::expectFeatureErrorCopy(
        [&] { _FeatVertexCorner<double>().extract(*plate); },
        test::featureNotFoundText(
            "VertexCorner-fit: Unable to compute intersection betweem parallel planes"));
}

struct DegenerateCase {
    const char* name;
    std::vector<MathVector> points;
    const char* text;
};

// Data with no faces to seed is refused with a reason, not with a bare geometry or math error.
const DegenerateCase kDegenerateCases[] = {
    {"NoPoints", {}, "VertexCorner-fit: No scan points to fit."},
    {"OnePoint",
     {{812345.0, -456789.0, 623456.0}},
     "VertexCorner-fit: Not enough distinct points to find the faces."},
    {"EqualPoints", std::vector<MathVector>(7, MathVector(0.0, 0.0, 0.0)),
     "VertexCorner-fit: Not enough distinct points to find the faces."},
    {"EqualPointsFarAway", std::vector<MathVector>(64, MathVector(812345.125, -456789.5, 623456.25)),
     "VertexCorner-fit: Not enough distinct points to find the faces."},
};

class VertexCornerDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(VertexCornerDegenerate, RefusedWithAReason) {
    const auto scan = testing_support::scanOneLine(GetParam().points);
    const char* text = GetParam().text;
    test::expectSameError([&] { _FeatVertexCorner<double>().extract(*scan); },
                          [text] { throw EFeatException(EFeatInsufficientData(text)); });
}

INSTANTIATE_TEST_SUITE_P(Inputs, VertexCornerDegenerate, ::testing::ValuesIn(kDegenerateCases),
                         [](const ::testing::TestParamInfo<DegenerateCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ZELM
