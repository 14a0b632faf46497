/*
 * Builds scan sets and lines in memory for the fit tests. makeScanSet nests one surface per entry
 * and one frame per line of plain points. makeFitSet turns such a set into fit points through
 * _makeFeatScanSet, and makeFitLine makes fit points directly. The fitPoints walks read the points
 * back surface by surface, frame by frame, in line order, and skip frames without a scan line.
 */
#include "tests/fit/fit_scan_builder.h"

#include "core/scan_frame.h"
#include "core/scan_surface.h"

namespace ZELM::testing {

namespace {

// Returns a raw pointer made with new, which makeScanSet passes to a frame through setScanLine.
_ScanLine<double>* plainLine(const Points& points) {
    auto* line = new _ScanLine<double>(0);
    for (const MathVector& p : points)
        line->points.push_back(new _ScanPoint<double>(p.x, p.y, p.z));
    return line;
}

} // namespace

std::unique_ptr<_ScanSet<double>> makeScanSet(const std::vector<Lines>& surfaces) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const Lines& lines : surfaces) {
        auto* surface = new _ScanSurface<double>(0);
        set->surfaces.push_back(surface);
        for (const Points& points : lines) {
            auto* frame = new _ScanFrame<double>();
            frame->setScanLine(plainLine(points));
            surface->addFrame(frame);
        }
        surface->complete = 1;
    }
    return set;
}

std::unique_ptr<_ScanSet<double>> makeFitSet(const Lines& lines, int level) {
    // The plain set is a local unique_ptr, so it is destroyed when this returns; the result holds
    // only what _makeFeatScanSet built from it.
    const auto plain = makeScanSet({lines});
    return std::unique_ptr<_ScanSet<double>>(_makeFeatScanSet(*plain, level));
}

std::unique_ptr<_ScanLine<double>> makeFitLine(const Points& points, int level) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    for (const MathVector& p : points) {
        auto* point = new _FeatScanPoint<double>(_ScanPoint<double>(p.x, p.y, p.z));
        point->level = level;
        line->points.push_back(point);
    }
    return line;
}

const _ScanSurface<double>& firstSurface(const _ScanSet<double>& set) {
    return *set.surfaces.at(0);
}

std::vector<_FeatScanPoint<double>*> fitPoints(const _ScanLine<double>& line) {
    std::vector<_FeatScanPoint<double>*> result;
    for (_ScanPoint<double>* p : line.points)
        result.push_back(dynamic_cast<_FeatScanPoint<double>*>(p));
    return result;
}

std::vector<_FeatScanPoint<double>*> fitPoints(const _ScanSet<double>& set) {
    std::vector<_FeatScanPoint<double>*> result;
    for (const _ScanSurface<double>* surface : set.surfaces)
        for (const _ScanFrame<double>* frame : surface->frames)
            if (frame->hasScanLine())
                for (_FeatScanPoint<double>* p : fitPoints(*frame->getScanLine()))
                    result.push_back(p);
    return result;
}

} // namespace ZELM::testing
