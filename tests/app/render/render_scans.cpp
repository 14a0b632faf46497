/*
 * Builds a scan set from nested point lists. Each SurfacePoints becomes a surface, and each
 * LinePoints becomes a frame whose scan line holds those coordinates. ScanSetListHolder keeps raw
 * set pointers and deletes them when it goes.
 */
#include "tests/app/render/render_scans.h"

#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

using namespace ZELM;

std::unique_ptr<_ScanSet<double>> makeScanSet(const std::vector<SurfacePoints>& surfaces) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const SurfacePoints& lines : surfaces) {
        auto surface = std::make_unique<_ScanSurface<double>>();
        for (const LinePoints& points : lines) {
            auto frame = std::make_unique<_ScanFrame<double>>();
            // An empty point list leaves a frame with no scan line.
            if (!points.empty()) {
                auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
                frame->setScanLine(line);
                for (std::size_t i = 0; i < points.size(); ++i) {
                    line->points[i]->position().setCoordinates(points[i]);
                }
            }
            surface->addFrame(frame.get());
            // Released only after addFrame returns, so the frame is still freed if addFrame
            // throws.
            frame.release();
        }
        surface->complete = 1;
        set->surfaces.push_back(surface.release());
    }
    return set;
}

ScanSetListHolder::~ScanSetListHolder() {
    for (_ScanSet<double>* set : list_) {
        delete set;
    }
}

_ScanSet<double>* ScanSetListHolder::add(std::unique_ptr<_ScanSet<double>> set) {
    // The returned pointer stays owned by the holder.
    list_.push_back(set.release());
    return list_.back();
}
