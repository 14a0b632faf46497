/*
 * Builds scan sets that hold exactly the given points: frameOf makes one FULL frame whose line
 * holds them, appendSurface wraps that frame in a completed one-frame surface, and appendOneLine
 * adds a frame either to the first surface or as a new surface.
 */
#include "tests/support/point_list_scan.h"

namespace ZELM::testing_support {

namespace {

std::unique_ptr<_ScanFrame<double>> frameOf(const std::vector<MathVector>& points) {
    auto frame = std::make_unique<_ScanFrame<double>>();
    frame->state = FULL;
    // An empty list gives a frame without a scan line rather than one with an empty line.
    if (!points.empty()) {
        auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
        frame->setScanLine(line);
        for (std::size_t i = 0; i < points.size(); ++i)
            line->points[i]->position().setCoordinates(points[i].x, points[i].y, points[i].z);
    }
    return frame;
}

void appendSurface(_ScanSet<double>& set, const std::vector<MathVector>& points) {
    auto surface = std::make_unique<_ScanSurface<double>>(1u);
    surface->addFrame(frameOf(points).release());
    surface->complete = 1;
    // release hands the raw pointer to the set's surfaces vector.
    set.surfaces.push_back(surface.release());
}

} // namespace

std::unique_ptr<_ScanSet<double>> scanOneLine(const std::vector<MathVector>& points) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    appendSurface(*set, points);
    return set;
}

void appendOneLine(_ScanSet<double>& set, const std::vector<MathVector>& points, bool ownSurface) {
    // With no surface yet there is no first one to extend, so a new surface is made even if
    // ownSurface is false.
    if (ownSurface || set.surfaces.empty()) {
        appendSurface(set, points);
        return;
    }
    _ScanSurface<double>& surface = *set.surfaces.front();
    // The first surface is marked incomplete while the frame is added, then complete again.
    surface.complete = 0;
    surface.addFrame(frameOf(points).release());
    surface.complete = 1;
}

} // namespace ZELM::testing_support
