// The scan-data commands: the scan-line filters, overlap minimisation and the volume selector. They
// change the document's scan data in place and end by rebuilding the renderer's arrays.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "app/edit_property_dbl.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_plane_box_vol.h"
#include "core/scan_set.h"
#include "core/scan_tools/scan_average_filter.h"
#include "core/scan_tools/scan_chordal_deviation_filter.h"
#include "core/scan_tools/scan_stitch_tool.h"

namespace {

enum AverageWeights { Gaussian = 0, Uniform = 1, Triangular = 2 };

// Weight i of n: the integer part of v / 2 - |i - v / 2|, for the size v as entered.
void setTriangularWeights(ZELM::ScanAverageFilter& filter, double v) {
    for (std::size_t i = 0; i < filter.weights.size(); ++i) {
        filter.weights[i] =
            static_cast<int>(std::trunc(v / 2.0 - std::abs(static_cast<double>(i) - v / 2.0)));
    }
}

constexpr double kLargest = std::numeric_limits<double>::max();
// The volume selector's radius or half-width must exceed this (micrometres).
constexpr double kSmallestSelectionSize = 1000.0;
constexpr unsigned kAllEvents = 0xFFFFFFFFU;

} // namespace

void CRVDataViewDoc::rebuildAndRedraw() {
    renderer_->buildVertexArrays(scanSets_, false, false);
    ui_.updateAllViews();
}

void CRVDataViewDoc::reportScanDataError(const std::exception& error) {
    ui_.messageBox(error.what(), kApplicationTitle, MessageButtons::Ok);
}

void CRVDataViewDoc::OnWeightedAverage() {
    double size = 3.0;
    double limit = toDisplayUnits(ZELM::ScanAverageFilter::_defaultProximityLimit);
    double weights = Gaussian;
    if (!CEditPropertyDbl(ui_).editValues("Average Filter Parameters",
                                          {{"Neighbor Size", "points", &size, 0, 1.0, 621.0},
                                           {"Proximity Limit", unitName(), &limit, 3, 0.0, 100.0},
                                           {"Gaussian/Uniform/Triangular", "", &weights, 0, 0.0, 2.0}})) {
        return;
    }
    try {
        ZELM::ScanAverageFilter filter(static_cast<long>(size), fromDisplayUnits(limit));
        switch (static_cast<int>(weights)) {
        case Uniform:
            std::fill(filter.weights.begin(), filter.weights.end(), 1);
            break;
        case Triangular:
            setTriangularWeights(filter, size);
            break;
        default:
            break; // the filter's own Gaussian
        }
        if (scanSets_.empty()) {
            return;
        }
        for (ScanSet* set : scanSets_) {
            filter.applyFilter(*set);
        }
    } catch (const std::exception& error) {
        // The sets filtered before stay filtered; the arrays follow them below.
        reportScanDataError(error);
    }
    if (!scanSets_.empty()) {
        rebuildAndRedraw();
    }
}

void CRVDataViewDoc::OnChordalDeviation() {
    const std::string unit = unitName();
    double limit = toDisplayUnits(250.0);
    double span = toDisplayUnits(ZELM::ScanChordalDeviationFilter::_defaultMaxSpan);
    if (!CEditPropertyDbl(ui_).editValues(
            "Chordal-Deviation Filter Parameters",
            {{"Deviation Limit", unit, &limit, 3, 0.0, 100.0}, {"Max Span", unit, &span, 3, 0.0, 100.0}})) {
        return;
    }
    try {
        const ZELM::ScanChordalDeviationFilter filter(fromDisplayUnits(limit), fromDisplayUnits(span));
        for (ScanSet* set : scanSets_) {
            filter.applyFilter(*set);
        }
    } catch (const std::exception& error) {
        reportScanDataError(error);
    }
    rebuildAndRedraw();
}

// While the tool runs, the user interface keeps answering (repaints, sizing, the clock), and the
// document refuses every command, so nothing can free or change the surfaces being stitched.
void CRVDataViewDoc::OnOverlapMinimization() {
    double limit = toDisplayUnits(500.0);
    double iterations = 3.0;
    if (!CEditPropertyDbl(ui_).editValues("Overlap Minimization Parameters",
                                          {{"Scan Movement Limit", unitName(), &limit, 3, 0.0, 5000.0},
                                           {"Max. Iterations", "", &iterations, 0, 0.0, 50.0}})) {
        return;
    }
    std::string failure;
    beginProgress();
    stitching_ = true;
    try {
        ZELM::ScanStitchTool tool(fromDisplayUnits(limit));
        for (ScanSet* set : scanSets_) {
            for (ZELM::_ScanSurface<double>* surface : set->surfaces) {
                tool.addSurfacePointer(surface, false);
            }
        }
        tool.attach(ZELM::ScanStitchTool::ProgressCallback(*this, &CRVDataViewDoc::stitchProgress),
                    kAllEvents);
        tool.stitchSurfaces(static_cast<int>(iterations), ZELM::PointToPlane);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    stitching_ = false;
    endProgress();
    rebuildAndRedraw();
    if (!failure.empty()) {
        ui_.messageBox(failure, kApplicationTitle, MessageButtons::Ok);
    }
}

void CRVDataViewDoc::stitchProgress(unsigned /*mask*/, int position) {
    ui_.keepResponsive();
    setProgress(position);
}

bool CRVDataViewDoc::execute(void (CRVDataViewDoc::*command)()) {
    if (stitching_) {
        return false;
    }
    try {
        (this->*command)();
    } catch (...) {
        closeIfRequested();
        throw;
    }
    closeIfRequested();
    return true;
}

bool CRVDataViewDoc::requestClose() {
    if (!stitching_) {
        return true;
    }
    closeRequested_ = true;
    return false;
}

void CRVDataViewDoc::closeIfRequested() {
    if (closeRequested_) {
        closeRequested_ = false;
        ui_.closeMainWindow();
    }
}

void CRVDataViewDoc::OnVolumeSelector() {
    try {
        selectVolume();
    } catch (const std::exception& error) {
        reportScanDataError(error);
    }
}

// A dialog that is not confirmed ends the command with the scan data as it was.
void CRVDataViewDoc::selectVolume() {
    CEditPropertyDbl dialog(ui_);
    double dx = 0.0, dy = 0.0, dz = 0.0, type = 0.0;
    if (!dialog.editValues("Volume Location", {{"Dx", "", &dx, 6, -10000.0, 10000.0},
                                               {"Dy", "", &dy, 6, -10000.0, 10000.0},
                                               {"Dz", "", &dz, 6, -10000.0, 10000.0},
                                               {"TYPE", " ", &type, 6, -1.0, 5.0}})) {
        return;
    }
    const ZELM::_GeoPoint<double> location(vectorFromDisplayUnits(ZELM::MathVector(dx, dy, dz)));
    double i = 0.0, j = 0.0, k = 1.0;
    if (!dialog.editValues(
            "Volume direction",
            {{"I", "", &i, 6, -1.0, 1.0}, {"J", "", &j, 6, -1.0, 1.0}, {"K", "", &k, 6, -1.0, 1.0}})) {
        return;
    }
    // A zero direction raises EGeoDegenerateVector, which is reported.
    const ZELM::_GeoLine<double> axis(location, ZELM::MathVector(i, j, k));
    double size = toDisplayUnits(250.0);
    if (!dialog.editValues("User Input", {{"sr", unitName(), &size, 3, 0.0, kLargest}})) {
        return;
    }
    const double r = fromDisplayUnits(size);
    std::unique_ptr<ScanSet> merged = mergeScanSets();
    double side = 0.0;
    if (!dialog.editValues("User Input", {{"Inside/outside", unitName(), &side, 1, 0.0, kLargest}})) {
        return;
    }
    const bool useInside = !(side > 0.0);
    std::unique_ptr<ZELM::_GeoBoundingVol<double>> volume;
    if (r > kSmallestSelectionSize && type == 0.0) {
        volume = std::make_unique<ZELM::_GeoCylinderOpenVol<double>>(ZELM::_GeoCylinderOpen<double>(axis, r));
    } else if (r > kSmallestSelectionSize && type == 1.0) {
        volume = std::make_unique<ZELM::_GeoPlaneBoxVol<double>>(
            ZELM::_GeoPlane<double>(location, axis.getDirection()), r);
    }
    if (!volume) {
        return;
    }
    std::unique_ptr<ScanSet> selected(merged->copyInVolume(*volume, useInside));
    if (selected->surfaces.empty()) {
        ui_.messageBox("No scan point lies in the selected volume; the scan data are unchanged.",
                       "Volume Selector", MessageButtons::Ok);
        return;
    }
    deleteAllScanSets();
    scanSets_.push_back(selected.release());
    rebuildAndRedraw();
}
