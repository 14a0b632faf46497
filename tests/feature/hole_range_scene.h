#pragma once

// A hole scanned as the scanner's working range has it (the accuracy sweep's range draws such scenes):
// tilted and far from the origin, noise along the view, three strays in a thousand points, dropouts on
// some lines, and a reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/math_vector.h"
#include "feature/feat_hole.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::test {

struct HoleRangeScene {
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tiltX;
    double tiltY;
    double gridOffsetX;
    double gridOffsetY;
    bool strayNearSheet; // strays 50 to 500 um off instead of up to 1.5 mm
    double dropoutLineFraction;
    double dropoutLength;
    std::uint64_t seed;
    int burstCount = 0; // a reflection of this many samples 300 um off, on the middle line
    double burstAt = 0.5;
};

// The scanner the hole's tables share: the plate tilted about x and y and far from the origin, noise along
// the view, three strays in a thousand points up to 1.5 mm off.
inline testing_support::ScanOptions holeScanner(double pointSpacing, double lineSpacing, double sigma,
                                                double lineAngle, double tiltX, double tiltY,
                                                std::uint64_t seed) {
    testing_support::ScanOptions options;
    options.pose = testing_support::makePose(tiltX, tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = pointSpacing;
    options.lineSpacing = lineSpacing;
    options.noiseSigma = sigma;
    options.noiseAlongWorldZ = true;
    options.lineAngleDegrees = lineAngle;
    options.outlierFraction = 0.003;
    options.outlierDistance = 1500.0;
    options.seed = seed;
    return options;
}

inline testing_support::ScanOptions holeRangeScanner(const HoleRangeScene& s) {
    testing_support::ScanOptions options =
        holeScanner(s.pointSpacing, s.lineSpacing, s.sigma, s.lineAngle, s.tiltX, s.tiltY, s.seed);
    options.gridOffsetX = s.gridOffsetX;
    options.gridOffsetY = s.gridOffsetY;
    options.outlierDistanceMin = s.strayNearSheet ? 50.0 : 0.0;
    options.outlierDistance = s.strayNearSheet ? 500.0 : 1500.0;
    options.dropoutLineFraction = s.dropoutLineFraction;
    options.dropoutLength = s.dropoutLength;
    options.burstCount = s.burstCount;
    options.burstAt = s.burstAt;
    options.burstDistance = 300.0;
    return options;
}

inline testing_support::PlateWithHole holeRangePlate(const HoleRangeScene& s) {
    return testing_support::PlateWithHole{s.radius + std::max(5000.0, s.radius), s.radius};
}

// The hole by the fit option, or null where it was refused as unplaced: a failure unless the case allows
// that refusal, whose text must then be exact.
inline std::unique_ptr<_FeatCommon<double>> extractHoleOrUnplaced(int fitOption, const _ScanSet<double>& scan,
                                                                  bool mayBeUnplaced) {
    _FeatHole<double> nominal;
    nominal.setFitOption(fitOption);
    try {
        return nominal.extract(scan);
    } catch (const EFeatException& e) {
        EXPECT_TRUE(mayBeUnplaced) << e.what();
        EXPECT_EQ(std::string(e.what()),
                  featureNotFoundText("Hole-fit: Too few edge points to place the centre"));
        return nullptr;
    }
}

} // namespace ZELM::test
