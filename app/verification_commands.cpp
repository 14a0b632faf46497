/*
 * Runs the document's fitting commands on the open scan sets. A single-target command fits one
 * record on a copy of all sets merged, under a raised system threshold, then fits each set with
 * the kept threshold and reports how far each set's centre lies from the merged one. The distance
 * commands fit each set and report the centres and the pairwise distances. The ball-bar command
 * asks for a nominal length and reports it against pairs of sets. Each command does its work
 * inside runCommand and first clears the renderer's features, so the reports that read those
 * features see only this command's results.
 */
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "app/edit_property_dbl.h"
#include "app/raised_threshold.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "core/scan_set.h"
#include "feature/feat_hole.h"
#include "feature/feat_sphere.h"
#include "feature/feat_vertex_corner.h"
#include "fit/bad_allocation.h"
#include "fit/feat_threshold.h"
#include "platform/zelmscan/scan_sync.h"

// How a single-target command differs from the others: its record, the system threshold it raises
// for the merged fit and whether the merged fit's statistics are shown (under which axis key).
struct CRVDataViewDoc::SingleTarget {
    // Builds a fresh record with the fit's default parameters; one record serves the merged fit
    // and every per-set fit of a command.
    std::unique_ptr<Feature> (*makeRecord)();
    // The system threshold that RaisedThreshold changes for the merged fit only.
    ZELM::FeatThresholdInterface& (*threshold)();
    // Maps the threshold's current value to the value used on the merged data.
    double (*raised)(double current);
    bool showsMergedStatistics;
    // The axis key passed to getAxisStatistics; it is read only when showsMergedStatistics is
    // true.
    int axis;
    const char* title;
};

namespace {

using Feature = CRVDataViewDoc::Feature;

// The command records: default parameters, projected results stored.
std::unique_ptr<Feature> makeSphere() {
    return std::make_unique<ZELM::_FeatSphere<double>>();
}
std::unique_ptr<Feature> makeHole() {
    return std::make_unique<ZELM::_FeatHole<double>>();
}
std::unique_ptr<Feature> makeVertexCorner() {
    return std::make_unique<ZELM::_FeatVertexCorner<double>>();
}

ZELM::FeatThresholdInterface& sphereThreshold() {
    return *ZELM::FeatSystemSphereFitThreshold::instance();
}
ZELM::FeatThresholdInterface& holeThreshold() {
    return *ZELM::FeatSystemHoleFitThreshold::instance();
}
ZELM::FeatThresholdInterface& planeThreshold() {
    return *ZELM::FeatSystemPlaneFitThreshold::instance();
}

// Whatever the current value, the sphere's merged fit runs with a threshold of 1e100; the hole and
// plane fits double theirs, so 0.05 becomes 0.1.
double sphereRaise(double) {
    return 1e100;
}
double doubled(double current) {
    return 2.0 * current;
}

} // namespace

// Without scan sets nothing happens, so neither the renderer nor the threshold is touched.
void CRVDataViewDoc::runSingleTarget(const SingleTarget& target) {
    if (scanSets_.empty()) {
        return;
    }
    runCommand([&] {
        renderer_->clearFeatures();
        const std::unique_ptr<Feature> record = target.makeRecord();
        std::unique_ptr<ScanSet> merged = mergeScanSets();
        std::optional<ZELM::_GeoPoint<double>> mergedCentre;
        {
            ZELM::FeatThresholdInterface& threshold = target.threshold();
            // RaisedThreshold holds the raised value only while this block lives; leaving the
            // block restores the kept value before the per-set fits.
            const RaisedThreshold raised(threshold, target.raised(threshold.getValue()));
            // A failed merged fit leaves mergedCentre empty, which skips the per-set fits and the
            // centre report below.
            if (const Feature* result = extractFeature(*record, *merged)) {
                mergedCentre = result->getLocation();
                if (target.showsMergedStatistics) {
                    showStatistics(result->getAxisStatistics(target.axis), target.title, "Radius", true,
                                   true);
                }
            }
        } // the kept threshold is back from here on: the per-set fits run with it
        // The merged copy of every set is freed before the per-set fits, so it is not held while
        // they run.
        merged.reset();
        if (mergedCentre) {
            extractOnEachScanSet(*record);
            // The merged fit is the renderer's first result, which showCenterStatistics leaves out
            // of the deviations.
            showCenterStatistics(*mergedCentre);
        }
    });
}

void CRVDataViewDoc::OnSingleSphereTarget() {
    // Built on the first call and kept from then on.
    static const SingleTarget target{
        makeSphere, sphereThreshold, sphereRaise, true, 0, "Sphere fit on all scan data"};
    runSingleTarget(target);
}

void CRVDataViewDoc::OnSingleHoleTarget() {
    static const SingleTarget target{makeHole, holeThreshold, doubled, true, 1, "Hole fit on all scan data"};
    runSingleTarget(target);
}

void CRVDataViewDoc::OnSingleVertexCornerTarget() {
    // No merged statistics are shown, so axis 0 and the empty title are never read.
    static const SingleTarget target{makeVertexCorner, planeThreshold, doubled, false, 0, ""};
    runSingleTarget(target);
}

void CRVDataViewDoc::OnSphereDistance() {
    // The temporary record lives to the end of the full expression, which covers the whole
    // measureDistances call.
    runCommand([&] { measureDistances(*makeSphere()); });
}

void CRVDataViewDoc::OnHoleDistance() {
    runCommand([&] { measureDistances(*makeHole()); });
}

void CRVDataViewDoc::OnVertexCornerDistance() {
    runCommand([&] { measureDistances(*makeVertexCorner()); });
}

void CRVDataViewDoc::measureDistances(Feature& record) {
    if (scanSets_.empty()) {
        return;
    }
    renderer_->clearFeatures();
    // The per-set results are not checked here; the reports read whatever the renderer holds.
    extractOnEachScanSet(record);
    showFeatureCenters();
    showDistanceStatistics();
}

void CRVDataViewDoc::OnBallBarLength() {
    if (scanSets_.empty()) {
        ui_.messageBox("Please open scandata file(s) first!", kApplicationTitle, MessageButtons::Ok);
        return;
    }
    double entered = 0.0;
    if (!CEditPropertyDbl(ui_).editValues("Ball Bar Properties",
                                          {{"Nominal Bar Length", unitName(), &entered, 3, 0.0, 100000.0}})) {
        return;
    }
    // The value is typed in the display unit and turned into micrometres, the unit every length is
    // compared in.
    const double nominal = fromDisplayUnits(entered);
    runCommand([&] {
        const std::unique_ptr<Feature> record = makeSphere();
        renderer_->clearFeatures();
        std::vector<const Feature*> resultsBySet;
        for (const ScanSet* set : scanSets_) {
            // A failed fit pushes null rather than being skipped, so each entry stays at its set's
            // position for the pairing in showBallBarLengths.
            resultsBySet.push_back(extractFeature(*record, *set));
        }
        showBallBarLengths(nominal, resultsBySet);
    });
}

void CRVDataViewDoc::extractOnEachScanSet(Feature& record) {
    for (const ScanSet* set : scanSets_) {
        extractFeature(record, *set);
    }
}

namespace {

// The copy takes the source's extension items and completion flag and a sync object of its own; the
// frames are copied deeply while the copy is held for writing and the source for reading.
std::unique_ptr<ZELM::_ScanSurface<double>> copySurface(const ZELM::_ScanSurface<double>& source) {
    auto copy = std::make_unique<ZELM::_ScanSurface<double>>();
    copy->extensionList() = source.extensionList();
    copy->complete = source.complete;
    // The copy is locked for writing before the source is locked for reading; the frames are
    // copied while both guards live, and both are released at return.
    const ZELM::ScanSurfaceWriteSyncGuard write(copy->sync);
    const ZELM::ScanSurfaceReadSyncGuard read(source.sync);
    copy->frames.reserve(source.frames.size());
    for (const ZELM::_ScanFrame<double>* frame : source.frames) {
        // The unique_ptr owns the new frame until its pointer is in the vector; after the reserve
        // above, push_back does not reallocate.
        auto frameCopy = std::make_unique<ZELM::_ScanFrame<double>>(*frame);
        copy->frames.push_back(frameCopy.get());
        frameCopy.release();
    }
    return copy;
}

} // namespace

// Only the first surface of each set is merged. A set without surfaces contributes nothing.
std::unique_ptr<CRVDataViewDoc::ScanSet> CRVDataViewDoc::mergeScanSets() const {
    auto merged = std::make_unique<ScanSet>();
    try {
        for (const ScanSet* set : scanSets_) {
            if (set->surfaces.empty()) {
                continue;
            }
            auto copy = copySurface(*set->surfaces.front());
            merged->surfaces.push_back(copy.get());
            copy.release();
        }
    } catch (const std::bad_alloc&) {
        // A bad_alloc from any copy becomes ZELM::BadAllocation, and the partly built merged set
        // is destroyed as the exception leaves.
        throw ZELM::BadAllocation();
    }
    return merged;
}
