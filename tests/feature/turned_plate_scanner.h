#pragma once

// The scanner of the slot tables: a plate turned on the scan lines, at 50 um point spacing, 5 um noise
// and a few outliers far off the sheet.
#include <ostream>

#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::test {

struct TurnedPlateCase {
    const char* name;
    double turn; // of the slot's long axis from the scan lines
    bool tilted; // far from the origin, tilted 20 and -15 degrees
    double gridOffset;
    int surfaces;
};

inline void PrintTo(const TurnedPlateCase& c, std::ostream* os) {
    *os << c.name;
}

inline testing_support::ScanOptions turnedPlateScanner(const TurnedPlateCase& c) {
    testing_support::ScanOptions options;
    options.pose = c.tilted
                       ? testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0))
                       : MathMatrix();
    options.pointSpacing = 50.0;
    options.lineSpacing = 200.0;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.003;
    options.outlierDistance = 1500.0;
    options.noiseAlongWorldZ = true;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.surfaceCount = c.surfaces;
    options.seed = 29;
    return options;
}

} // namespace ZELM::test
