/*
 * Runs a per-line filter over a whole scan set. applyFilter visits every non-null surface and each
 * non-null frame that has a scan line. For each line it copies the positions into a buffer reused
 * across lines and passes both to the derived filterLine. Progress is reported against a point
 * count taken before any line changes.
 */
#include "core/scan_tools/scan_line_filter.h"

#include "core/scan_frame.h"
#include "core/scan_surface.h"

namespace ZELM {

namespace {

std::size_t pointCount(const _ScanSet<double>& scanSet) {
    std::size_t count = 0;
    for (const _ScanSurface<double>* surface : scanSet.surfaces) {
        if (surface == nullptr) {
            continue;
        }
        for (const _ScanFrame<double>* frame : surface->frames) {
            if (frame != nullptr && frame->hasScanLine()) {
                count += frame->getScanLine()->points.size();
            }
        }
    }
    return count;
}

} // namespace

// An empty Progress skips both the point count and the callbacks.
void ScanLineFilter::applyFilter(_ScanSet<double>& scanSet) const {
    applyFilter(scanSet, Progress());
}

void ScanLineFilter::applyFilter(_ScanSet<double>& scanSet, const Progress& progress) const {
    // Counted before filtering, since a thinning filter shortens the lines it has done.
    const double total = progress ? static_cast<double>(pointCount(scanSet)) : 0.0;
    double done = 0.0;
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
            // clear keeps the buffer's capacity, so later lines reuse its storage.
            original.clear();
            for (const _ScanPoint<double>* point : line.points) {
                original.push_back(point->position().getCoordinates());
            }
            filterLine(line, original);
            if (progress) {
                // Adds the line's size before filtering, so done reaches total after the last line
                // even when the filter removed points.
                done += static_cast<double>(original.size());
                progress(total > 0.0 ? done / total : 1.0);
            }
        }
    }
}

} // namespace ZELM
