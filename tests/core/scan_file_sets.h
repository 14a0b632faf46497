#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/scan_set.h"

namespace orbisk_test {

using Point3 = std::array<double, 3>;

// What a frame holds, as the file tests compare it: no line, or a line of points.
struct FrameShape {
    bool hasLine = true;
    std::vector<Point3> points;
    bool operator==(const FrameShape&) const = default;
};
using SurfaceShape = std::vector<FrameShape>;
using SetShape = std::vector<SurfaceShape>;

inline FrameShape noLine() {
    return FrameShape{false, {}};
}

// A set built from its shape: complete surfaces, default frames, lines of the given points.
std::unique_ptr<ZELM::_ScanSet<double>> makeSet(const SetShape& shape);
// The shape of a set; every surface must be complete.
SetShape shapeOf(const ZELM::_ScanSet<double>& set);

// The LMScanFrameInfo item of a frame, when it has one.
struct FrameInfoShape {
    std::string name;
    int frameNumber = 0;
    int pointCount = 0;
    int frameValue = 0;
    std::array<double, 6> values{};
    bool operator==(const FrameInfoShape&) const = default;
};
std::optional<FrameInfoShape> frameInfoOf(ZELM::_ScanSet<double>& set, int surface, int frame);
void addFrameInfo(ZELM::_ScanSet<double>& set, int surface, int frame, const std::string& name,
                  const std::array<double, 6>& values);

void PrintTo(const FrameShape& frame, std::ostream* os);

} // namespace orbisk_test
