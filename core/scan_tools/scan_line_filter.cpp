#include "core/scan_tools/scan_line_filter.h"

#include "core/scan_frame.h"
#include "core/scan_surface.h"

namespace ZELM {

void ScanLineFilter::applyFilter(_ScanSet<double>& scanSet) const {
    std::vector<MathVector> original;
    for (_ScanSurface<double>* surface : scanSet.surfaces) {
        if (surface == nullptr) {
            continue;
        }
        for (_ScanFrame<double>* frame : surface->frames) {
            if (frame == nullptr || !frame->hasScanLine()) {
                continue;
            }
            _ScanLine<double>& line = *frame->getScanLine();
            original.clear();
            for (const _ScanPoint<double>* point : line.points) {
                original.push_back(point->position().getCoordinates());
            }
            filterLine(line, original);
        }
    }
}

} // namespace ZELM
