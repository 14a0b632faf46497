// The scan-data commands: the scan-line filters, overlap minimisation and the volume selector. They
// change the document's scan data in place and end by rebuilding the renderer's arrays.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "app/c_locale_text.h"
#include "app/edit_property_dbl.h"
#include "app/render/gl_data_container.h"
#include "app/responsive_work.h"
#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_plane_box_vol.h"
#include "core/scan_frame.h"
#include "core/scan_set.h"
#include "core/scan_tools/scan_average_filter.h"
#include "core/scan_tools/scan_chordal_deviation_filter.h"
#include "core/scan_tools/scan_stitch_tool.h"

namespace {

// Where the main frame's beginProgress puts its bar.
constexpr int kProgressBarStart = 5;

enum AverageWeights { Gaussian = 0, Uniform = 1, Triangular = 2 };

// A triangle about the table's centre (the point itself), for the size v as entered: the weight at
// offset o is the integer part of (v + 1) / 2 - |o|. Odd sizes give 1, 2, 1 and 1, 2, 3, 2, 1, so
// straight lines stay where they are; even sizes give 0, 1, 2, 1 as they always have.
void setTriangularWeights(ZELM::ScanAverageFilter& filter, double v) {
    const double centre = static_cast<double>(filter.weights.size() / 2);
    for (std::size_t i = 0; i < filter.weights.size(); ++i) {
        filter.weights[i] =
            static_cast<int>(std::trunc((v + 1.0) / 2.0 - std::abs(static_cast<double>(i) - centre)));
    }
}

// The filters' length limits are lengths like the values they bound, so they follow the display unit.
constexpr double kLargestFilterLength = 100000.0; // micrometres

constexpr double kLargest = std::numeric_limits<double>::max();
// The volume selector's radius or half-width must exceed this (micrometres).
constexpr double kSmallestSelectionSize = 1000.0;
constexpr unsigned kAllEvents = 0xFFFFFFFFU;
constexpr Stored kMicrometres = Stored::Micrometres;

} // namespace

// The drawn features were fitted to the data as they were: they would no longer match the points.
void CRVDataViewDoc::rebuildAndRedraw() {
    renderer_->clearFeatures();
    renderer_->buildVertexArrays(scanSets_, false, false);
    ui_.updateAllViews();
}

void CRVDataViewDoc::reportScanDataError(const std::exception& error) {
    ui_.messageBox(error.what(), kApplicationTitle, MessageButtons::Ok);
}

void CRVDataViewDoc::OnWeightedAverage() {
    double size = 3.0;
    double limit = ZELM::ScanAverageFilter::_defaultProximityLimit;
    double weights = Gaussian;
    const double largest = toDisplayUnits(kLargestFilterLength);
    if (!CEditPropertyDbl(ui_).editValues(
            "Average Filter Parameters",
            {{"Neighbor Size", "points", &size, 0, 1.0, 621.0},
             {"Proximity Limit", unitName(), &limit, 3, 0.0, largest, kMicrometres},
             {"Gaussian/Uniform/Triangular", "", &weights, 0, 0.0, 2.0}})) {
        return;
    }
    try {
        ZELM::ScanAverageFilter filter(static_cast<long>(size), limit);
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
        applyScanFilter(filter);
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
    double limit = 250.0;
    double span = ZELM::ScanChordalDeviationFilter::_defaultMaxSpan;
    const double largest = toDisplayUnits(kLargestFilterLength);
    if (!CEditPropertyDbl(ui_).editValues("Chordal-Deviation Filter Parameters",
                                          {{"Deviation Limit", unit, &limit, 3, 0.0, largest, kMicrometres},
                                           {"Max Span", unit, &span, 3, 0.0, largest, kMicrometres}})) {
        return;
    }
    try {
        const ZELM::ScanChordalDeviationFilter filter(limit, span);
        applyScanFilter(filter);
    } catch (const std::exception& error) {
        reportScanDataError(error);
    }
    rebuildAndRedraw();
}

namespace {

std::size_t pointCount(const ZELM::_ScanSet<double>& set) {
    std::size_t count = 0;
    for (const ZELM::_ScanSurface<double>* surface : set.surfaces) {
        for (const ZELM::_ScanFrame<double>* frame : surface->frames) {
            if (frame != nullptr && frame->hasScanLine()) {
                count += frame->getScanLine()->points.size();
            }
        }
    }
    return count;
}

// Sets the flag for the life of the object, also when the work ends in an error.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

// Every set in list order. The user interface keeps answering and, for long work, shows the progress
// of all sets together; commands stay refused meanwhile, as while stitching.
void CRVDataViewDoc::applyScanFilter(const ZELM::ScanLineFilter& filter) {
    std::vector<double> sizes;
    double total = 0.0;
    for (const ScanSet* set : scanSets_) {
        sizes.push_back(static_cast<double>(pointCount(*set)));
        total += sizes.back();
    }
    total = std::max(total, 1.0);
    const BusyFlag busy(stitching_);
    ResponsiveWork work(ui_, clock_);
    double before = 0.0;
    std::size_t index = 0;
    for (ScanSet* set : scanSets_) {
        const double size = sizes[index++];
        filter.applyFilter(*set, [&](double done) { work.update((before + done * size) / total); });
        before += size;
    }
}

// While the tool runs, the user interface keeps answering (repaints, sizing, the clock), and the
// document refuses every command, so nothing can free or change the surfaces being stitched.
void CRVDataViewDoc::OnOverlapMinimization() {
    double limit = 500.0;
    double iterations = 3.0;
    if (!CEditPropertyDbl(ui_).editValues(
            "Overlap Minimization Parameters",
            {{"Scan Movement Limit", unitName(), &limit, 3, 0.0, 5000.0, kMicrometres},
             {"Max. Iterations", "", &iterations, 0, 0.0, 50.0}})) {
        return;
    }
    std::string failure;
    beginProgress();
    stitchShown_ = kProgressBarStart;
    try {
        const BusyFlag busy(stitching_);
        ZELM::ScanStitchTool tool(limit);
        for (ScanSet* set : scanSets_) {
            for (ZELM::_ScanSurface<double>* surface : set->surfaces) {
                tool.addSurfacePointer(surface, false);
            }
        }
        tool.attach(ZELM::ScanStitchTool::ProgressCallback(*this, &CRVDataViewDoc::stitchProgress),
                    kAllEvents);
        tool.stitchSurfaces(static_cast<int>(iterations), ZELM::PointToPlane);
        logHeldDirections(tool.heldDirections());
    } catch (const std::exception& error) {
        failure = error.what();
    }
    endProgress();
    ui_.setStatusText(kMessagePane, failure.empty() ? kStitchFinished : kStitchFailed);
    rebuildAndRedraw();
    if (!failure.empty()) {
        ui_.messageBox(failure, kApplicationTitle, MessageButtons::Ok);
    }
}

// The overlap agrees there whatever the scan's place, so the user must know that the alignment is not
// determined along these motions.
void CRVDataViewDoc::logHeldDirections(const std::vector<ZELM::ScanStitchTool::HeldDirection>& held) {
    if (held.empty()) {
        return;
    }
    const std::string unit = unitName();
    std::string text = "Overlap minimization: the overlap does not fix these motions; they were held:\r\n";
    // No "-0.0000" for what is zero up to rounding.
    const auto tidy = [](const ZELM::MathVector& v, double shown) {
        const auto one = [shown](double x) { return std::abs(x) < shown / 2.0 ? 0.0 : x; };
        return ZELM::MathVector(one(v.x), one(v.y), one(v.z));
    };
    for (const ZELM::ScanStitchTool::HeldDirection& motion : held) {
        const ZELM::MathVector d = tidy(motion.direction, 1e-4);
        if (motion.rotation) {
            const ZELM::MathVector p = tidy(vectorToDisplayUnits(motion.point), 1e-3);
            text += cFormat(
                "   Surface %d: rotation about (%.4lf, %.4lf, %.4lf) through (%.3lf, %.3lf, %.3lf) %s\r\n",
                static_cast<int>(motion.surface + 1), d.x, d.y, d.z, p.x, p.y, p.z, unit.c_str());
        } else {
            text += cFormat("   Surface %d: translation along (%.4lf, %.4lf, %.4lf)\r\n",
                            static_cast<int>(motion.surface + 1), d.x, d.y, d.z);
        }
    }
    writeLog(text);
}

// The bar starts at kProgressBarStart and the tool at 0, and a bar that drops back looks like work
// begun again: it shows the highest position reached.
void CRVDataViewDoc::stitchProgress(unsigned /*mask*/, int position) {
    ui_.keepResponsive();
    stitchShown_ = std::max(stitchShown_, position);
    setProgress(stitchShown_);
}

bool CRVDataViewDoc::execute(void (CRVDataViewDoc::*command)()) {
    if (stitching_) {
        // The box keeps the work waiting until it is dismissed.
        ui_.messageBox(kRefusedWhileBusy, kApplicationTitle, MessageButtons::Ok);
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
    double r = 250.0;
    if (!dialog.editValues("User Input", {{"sr", unitName(), &r, 3, 0.0, kLargest, kMicrometres}})) {
        return;
    }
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
