// Copies of scan data into fit points, the working data of every fit.
#include "fit/feat_scan_point.h"

#include <memory>

#include "fit/fit_point_walk.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

template class _FeatScanPoint<double>;

namespace {

// A fit point only adds numbers to the scan point: a working copy's points are released without
// destructor calls.
[[maybe_unused]] const bool fitPointsArePlain =
    _ScanPoint<double>::declarePlainClass<_FeatScanPoint<double>>();

_ScanLine<double>* copyLine(const _ScanLine<double>& source, int level) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    line->IsRectified = source.IsRectified;
    // The copies are released with the line without reading them, unless one took an extension list.
    if (_appendFeatScanPoints(line->points, source.points, level))
        line->markPlainPoints(sizeof(_FeatScanPoint<double>));
    return line.release();
}

} // namespace

_ScanSurface<double>* _makeFeatScanSurface(const _ScanSurface<double>& source, int level) {
    auto surface = std::make_unique<_ScanSurface<double>>(0);
    _forEachScanLine(source, [&](const _ScanLine<double>& line) {
        // A new frame keeps its defaults: index 0, state EMPTY, the identity transform.
        auto frame = std::make_unique<_ScanFrame<double>>();
        frame->setScanLine(copyLine(line, level));
        frame->getSync()->setState(FULL);
        surface->addFrame(frame.get());
        frame.release();
    });
    return surface.release();
}

_ScanSet<double>* _makeFeatScanSet(const _ScanSet<double>& source, int level) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const _ScanSurface<double>* surface : source.surfaces) {
        std::unique_ptr<_ScanSurface<double>> copy(_makeFeatScanSurface(*surface, level));
        copy->complete = 1;
        set->surfaces.push_back(copy.get());
        copy.release();
    }
    return set.release();
}

} // namespace ZELM
