/*
 * Measures scan-line roughness and shows it. measureLineQuality walks every frame of every surface
 * under that surface's read guard. It passes each line long enough for the window to lineSigma and
 * sums the results. OnLineQuality asks for the window, measures all loaded sets, and shows the
 * frame count and the mean sigma.
 */
#include "app/line_quality.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/c_locale_text.h"
#include "app/edit_property.h"
#include "app/measured_dlg.h"
#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "core/scan_set.h"
#include "platform/zelmscan/scan_sync.h"

namespace {

using Points = std::vector<ZELM::_ScanPoint<double>*>;

// The standard deviation of the distances of the line's points from their windows' means. Rounding
// can leave the radicand a hair below zero for a flat spread; it is clamped so the report reads 0.
double lineSigma(const Points& points, int window) {
    const int n = static_cast<int>(points.size());
    const double width = 2.0 * window + 1.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    int count = 0;
    // Only points with window neighbours on both sides count: 8 points with window 3 give i = 3
    // and 4.
    for (int i = window; i < n - window; ++i) {
        ZELM::MathVector total(0.0, 0.0, 0.0);
        for (int j = i - window; j <= i + window; ++j) {
            total = total + points[j]->position().getCoordinates();
        }
        const double e = (points[i]->position().getCoordinates() - total / width).length();
        sum += e;
        sumOfSquares += e * e;
        ++count;
    }
    // count is at least 2, because the caller passes only lines of 2 * window + 2 points or more.
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, sumOfSquares / count - mean * mean));
}

} // namespace

LineQuality measureLineQuality(const std::list<ZELM::_ScanSet<double>*>& sets, int window) {
    LineQuality quality;
    // Two more than the window span, so each line that passes has at least two centre points.
    const std::size_t shortest = 2 * static_cast<std::size_t>(window) + 2;
    for (const ZELM::_ScanSet<double>* set : sets) {
        for (const ZELM::_ScanSurface<double>* surface : set->surfaces) {
            // Held while this surface's frames and their lines are read.
            const ZELM::ScanSurfaceReadSyncGuard read(surface->sync);
            for (const ZELM::_ScanFrame<double>* frame : surface->frames) {
                if (!frame->hasScanLine() || frame->getScanLine()->points.size() < shortest) {
                    continue;
                }
                quality.sigmaSum += lineSigma(frame->getScanLine()->points, window);
                ++quality.frames;
            }
        }
    }
    return quality;
}

void CRVDataViewDoc::OnLineQuality() {
    if (scanSets_.empty()) {
        return;
    }
    runCommand([&] {
        int window = 3;
        // The dialog's result is ignored, so Cancel keeps the window at 3. A window of 0 compares
        // each point with itself and gives a sigma of 0.
        CEditProperty(ui_).editValues("Average Window Size",
                                      {{"Neighboring points each side", "points", &window, 0, 100}});
        const LineQuality quality = measureLineQuality(scanSets_, window);
        CMeasuredDlg box(ui_);
        box.m_text = cFormat("Total frames:\r\n   %d\r\n\r\nSigma = %12.4lf %s\r\n", quality.frames,
                             toDisplayUnits(quality.sigma()), unitName().c_str());
        box.doModal();
    });
}
