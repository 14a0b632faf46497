/*
 * Runs the edge-reference-pair command and shows what it finds. The command needs at least two
 * scan sets. Inside runCommand it sets up a feature record, clears the temporary points, and sends
 * the record's intermediate results to the document. It then extracts the pair from the first two
 * sets. presentEdgeRefPair draws the pair and each of its edges, registers the feature for testing
 * when that is switched on, and shows the feature's report in a modal box.
 */
#include <iterator>

#include "app/feature_report.h"
#include "app/measured_dlg.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/single_feature_command.h"
#include "core/scan_set.h"
#include "feature/feat_callbacks.h"
#include "feature/feat_edge_ref_pair.h"

// The first scan set is the CAD reference, the second the part.
void CRVDataViewDoc::OnEdgeRefPair() {
    // With no sets loaded the command does nothing; with only one it asks for a second.
    if (scanSets_.empty()) {
        return;
    }
    if (scanSets_.size() < 2) {
        ui_.messageBox("Please load two scan sets (CAD reference set and part surface scan set).",
                       kApplicationTitle, MessageButtons::Ok);
        return;
    }
    runCommand([&] {
        auto record = std::make_unique<ZELM::_FeatEdgeRefPair<double>>();
        // When setup fails the command ends before any temporary points are cleared or an observer
        // is attached.
        if (!setUpRecord(singleFeatureCommand(SingleFeature::EdgeRefPair), *record)) {
            return;
        }
        renderer_->clearTemporaryPoints();
        record->getIntermediateResult().attach(
            ZELM::bindResultObserver<double>(*this, &CRVDataViewDoc::onIntermediateResult),
            ZELM::FEAT_RESULT_MASK);
        // A std::list has no indexing, so std::next reaches the second set.
        presentEdgeRefPair(*record, record->extractPair(*scanSets_.front(), **std::next(scanSets_.begin())));
    });
}

void CRVDataViewDoc::presentEdgeRefPair(Feature& record,
                                        std::unique_ptr<ZELM::_FeatEdgeRefPair<double>> result) {
    // If no pair was extracted, nothing is drawn or reported.
    if (!result) {
        return;
    }
    showIntermediateResults(record);
    const ZELM::EdgePair<double> pair = result->getEdgePair();
    // The pair is copied and the reference taken before the result moves to the renderer; shown
    // then refers to the feature the renderer holds.
    const Feature& shown = *result;
    renderer_->addFeature(std::move(result));
    // Each edge of the pair is drawn as an edge of its own: the reference first, then the part.
    using Edge = ZELM::_FeatEdge<double>;
    renderer_->addFeature(std::make_unique<Edge>(static_cast<const Edge&>(pair.reference)));
    renderer_->addFeature(std::make_unique<Edge>(static_cast<const Edge&>(pair.part)));
    ui_.updateAllViews();
    if (registerFeatureForTesting) {
        registerFeatureTest(record, shown);
    }
    CMeasuredDlg box(ui_);
    box.m_text = featureReport(ReportFormat::F10, shown);
    box.doModal();
    // The intermediate results are shown once more after the report box closes.
    showIntermediateResults(record);
}
