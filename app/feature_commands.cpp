/*
 * Member functions of CRVDataViewDoc for extracting one feature and asking for its inputs.
 * extractFeature draws points red as the record reports them. It then redraws the record's whole
 * intermediate list in magenta, hands the result to the renderer and, when
 * registerFeatureForTesting is set, appends a test entry. askFeatureNominals and askValue run
 * CEditPropertyDbl dialogs on local copies and store values only once a dialog is confirmed.
 */
#include <fstream>
#include <limits>

#include "app/c_locale_text.h"
#include "app/edit_property_dbl.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "core/tagged_text.h"
#include "errors/rv_exception.h"
#include "feature/feat_callbacks.h"
#include "feature/feat_common.h"

namespace {

// Points reported while extraction runs.
constexpr COLORREF kRed = rgbColor(255, 0, 0);
// The intermediate points redrawn once extraction has finished.
constexpr COLORREF kMagenta = rgbColor(255, 0, 255);
constexpr double kHighest = std::numeric_limits<double>::max();
// lowest() is the most negative finite double, not min(), so coordinate fields are unbounded both
// ways.
constexpr double kLowest = std::numeric_limits<double>::lowest();

} // namespace

CRVDataViewDoc::Feature* CRVDataViewDoc::displayResult(std::unique_ptr<Feature> result) {
    // The pointer is taken before ownership passes to the renderer.
    Feature* shown = result.get();
    renderer_->addFeature(std::move(result));
    ui_.updateAllViews();
    return shown;
}

// Every error of the system's tree ends the extraction here, not only feature errors, so the calling
// command goes on with its other scan sets.
CRVDataViewDoc::Feature* CRVDataViewDoc::extractFeature(Feature& record, const ScanSet& scanSet) {
    try {
        // Cleared before attaching, so only this extraction's points appear.
        renderer_->clearTemporaryPoints();
        // onIntermediateResult draws each point the record reports during extract.
        record.getIntermediateResult().attach(
            ZELM::bindResultObserver<double>(*this, &CRVDataViewDoc::onIntermediateResult),
            ZELM::FEAT_RESULT_MASK);
        std::unique_ptr<Feature> result = record.extract(scanSet);
        // Clears the red points and redraws the record's final list.
        showIntermediateResults(record);
        Feature* shown = displayResult(std::move(result));
        if (registerFeatureForTesting) {
            registerFeatureTest(record, *shown);
        }
        return shown;
    } catch (const ZELM::ERVException& error) {
        // nullptr tells the caller that nothing was displayed.
        reportAlgorithmError(error);
        return nullptr;
    }
}

void CRVDataViewDoc::reportAlgorithmError(const std::exception& error) {
    // The same text goes to the message box and to the log.
    const std::string text = cFormat("Algorithm Error: %s\r\n", error.what());
    ui_.messageBox(text, "Extracting Feature", MessageButtons::Ok);
    writeLog(text);
}

// Up to four dialogs run in order. Cancel or an out-of-limit value at any step returns false, but
// whatever earlier confirmed dialogs stored in the record and nominalFeature_ stays.
bool CRVDataViewDoc::askFeatureNominals(Feature& record, ZELM::MathVector* direction) {
    const std::string unit = unitName();
    CEditPropertyDbl dialog(ui_);

    constexpr Stored um = Stored::Micrometres;
    // Edited on a copy, so an unconfirmed dialog leaves nominalFeature_ untouched.
    ZELM::MathVector location = nominalFeature_.getLocation().getCoordinates();
    if (!dialog.editValues("Feature Location", {{"X", unit, &location.x, 3, kLowest, kHighest, um},
                                                {"Y", unit, &location.y, 3, kLowest, kHighest, um},
                                                {"Z", unit, &location.z, 3, kLowest, kHighest, um}})) {
        return false;
    }
    const ZELM::_GeoPoint<double> point(location);
    record.setLocation(point);
    nominalFeature_.setLocation(point);

    ZELM::MathVector orientation = nominalFeature_.getOrientation();
    // Each component is checked on its own against -1 to 1; the vector is stored as entered.
    if (!dialog.editValues("Feature Orientation", {{"I", "", &orientation.x, 6, -1.0, 1.0},
                                                   {"J", "", &orientation.y, 6, -1.0, 1.0},
                                                   {"K", "", &orientation.z, 6, -1.0, 1.0}})) {
        return false;
    }
    record.setOrientation(orientation);
    nominalFeature_.setOrientation(orientation);

    // Asked only when the caller passes an output vector. The entered direction goes to that
    // vector and to nominalFeature_, not to the record.
    if (direction) {
        ZELM::MathVector entered = nominalFeature_.getDirection();
        if (!dialog.editValues("Feature Direction", {{"Dx", "", &entered.x, 6, -1.0, 1.0},
                                                     {"Dy", "", &entered.y, 6, -1.0, 1.0},
                                                     {"Dz", "", &entered.z, 6, -1.0, 1.0}})) {
            return false;
        }
        *direction = entered;
        nominalFeature_.setDirection(entered);
    }

    double searchRadius = nominalFeature_.getSearchRadius();
    double deviationLimit = nominalFeature_.getRefSurfaceDeviationLimit();
    // Both values are limited to zero and above.
    if (!dialog.editValues("Data Selection",
                           {{"SearchRadius", unit, &searchRadius, 3, 0.0, kHighest, um},
                            {"RefSurfaceDevLimit", unit, &deviationLimit, 3, 0.0, kHighest, um}})) {
        return false;
    }
    record.setSearchRadius(searchRadius);
    record.setRefSurfaceDeviationLimit(deviationLimit);
    nominalFeature_.setSearchRadius(searchRadius);
    nominalFeature_.setRefSurfaceDeviationLimit(deviationLimit);
    return true;
}

double CRVDataViewDoc::askValue(const std::string& label, double initial) {
    double value = initial;
    // The dialog's result is ignored. On Cancel or a value outside its limits nothing is written,
    // so initial comes back.
    CEditPropertyDbl(ui_).editValues("User Input",
                                     {{label, unitName(), &value, 3, 0.0, kHighest, Stored::Micrometres}});
    return value;
}

// Cancelling either file choice, or a list that cannot be opened, writes nothing; the entry is
// appended to the end of the list.
void CRVDataViewDoc::registerFeatureTest(const Feature& record, const Feature& result) {
    const SaveFileRequest listRequest{"Select the list file for registering feature test entry",
                                      "Feature Test List Files (*.tst)|*.tst||",
                                      "tst",
                                      {},
                                      true};
    const std::optional<std::filesystem::path> list = ui_.chooseFileToSave(listRequest);
    if (!list) {
        return;
    }
    const std::vector<std::filesystem::path> scanFiles = ui_.chooseFilesToOpen(openDialog_);
    if (scanFiles.empty()) {
        return;
    }
    std::ofstream file(*list, std::ios::app);
    if (!file) {
        return;
    }
    // Only the first chosen scan file is recorded, followed by the record and then the result.
    ZELM::writeElement(file, "ScanDataFile", "value", scanFiles.front().string());
    record.write(file);
    result.write(file);
}

void CRVDataViewDoc::onIntermediateResult(ZELM::Subject<ZELM::_GeoEntity<double>*, unsigned short>*,
                                          ZELM::_GeoEntity<double>* entity, unsigned short) {
    // Only points are drawn; other entities are ignored.
    if (const auto* point = dynamic_cast<const ZELM::_GeoPoint<double>*>(entity)) {
        renderer_->addTemporaryPoint(point->getCoordinates(), 3, kRed);
    }
}

void CRVDataViewDoc::showIntermediateResults(const Feature& record) {
    renderer_->clearTemporaryPoints();
    for (const auto& entity : record.getIntermediateResult().entities()) {
        if (const auto* point = dynamic_cast<const ZELM::_GeoPoint<double>*>(entity.get())) {
            renderer_->addTemporaryPoint(point->getCoordinates(), 3, kMagenta);
        }
    }
    ui_.updateAllViews();
}
