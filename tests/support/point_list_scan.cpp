#include "tests/support/point_list_scan.h"

namespace ZELM::testing_support {

std::unique_ptr<_ScanSet<double>> scanOneLine(const std::vector<MathVector>& points) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto surface = std::make_unique<_ScanSurface<double>>(1u);
    auto frame = std::make_unique<_ScanFrame<double>>();
    frame->state = FULL;
    if (!points.empty()) {
        auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
        frame->setScanLine(line);
        for (std::size_t i = 0; i < points.size(); ++i)
            line->points[i]->position().setCoordinates(points[i].x, points[i].y, points[i].z);
    }
    surface->addFrame(frame.release());
    surface->complete = 1;
    set->surfaces.push_back(surface.release());
    return set;
}

} // namespace ZELM::testing_support
