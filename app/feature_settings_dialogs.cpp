/*
 * Algorithm settings dialogs for single-feature records. Each function downcasts the record with
 * dynamic_cast on a reference, so a record of the wrong kind throws std::bad_cast. It copies the
 * record's extrusion and its kind's values from the FeatAlgorithmParameters singleton into locals,
 * runs one CEditPropertyDbl dialog over them, and writes them back only when that returns true.
 * The three edge kinds share EdgeFields: extrusion belongs to the record, while patch radius and
 * backup distance live in the singleton and change for every later reader.
 */
#include "app/feature_settings_dialogs.h"

#include <numbers>

#include "app/edit_property_dbl.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "feature/feat_round_slot.h"
#include "fit/feat_algorithm_parameters.h"

namespace {

using Feature = CRVDataViewDoc::Feature;
// The upper limit of every length field, also used as the ring-band ratio's upper limit.
constexpr double kLengthLimit = 100000.0;
constexpr Stored um = Stored::Micrometres;

ZELM::FeatAlgorithmParameters& parameters() {
    return *ZELM::FeatAlgorithmParameters::instance();
}

// The extrusion and the two reference-patch lengths of the edge kinds, in micrometres.
struct EdgeFields {
    double extrusion;
    double patchRadius;
    double backupDistance;
};

// Only the extrusion comes from the edge; the other two values are read from the shared
// parameters.
EdgeFields edgeFields(const ZELM::_FeatEdge<double>& edge) {
    return {edge.getExtrusion(), parameters().getEdgeRefPatchRadius(),
            parameters().getEdgeRefPatchBackupDistance()};
}

// The three edge fields and a fourth, unitless one with no decimals.
bool editEdgeFields(CRVDataViewDoc& doc, const char* title, EdgeFields& fields, const char* fourthLabel,
                    double& fourth, double fourthUpper) {
    // The fourth field has no unit and runs from 0 to fourthUpper.
    const std::string unit = doc.unitName();
    return CEditPropertyDbl(doc.ui()).editValues(
        title, {{"Extrusion", unit, &fields.extrusion, 3, 0.0, kLengthLimit, um},
                {"Patch radius", unit, &fields.patchRadius, 3, 0.0, kLengthLimit, um},
                {"Backup dist", unit, &fields.backupDistance, 3, 0.0, kLengthLimit, um},
                {fourthLabel, "", &fourth, 0, 0.0, fourthUpper}});
}

// A positive extrusion puts the edge on the extruded side.
void storeExtrusion(ZELM::_FeatEdge<double>& edge, double extrusion) {
    edge.setExtrusion(extrusion);
    // Extrusion is limited to 0 and above, so 1 is chosen only for exactly 0: an extrusion of 0.5
    // gives location 0, and 0 gives location 1.
    edge.setEdgeLocation(extrusion > 0.0 ? 0 : 1);
}

void storeEdgePatch(const EdgeFields& fields) {
    // Written to the singleton, not to any record.
    parameters().setEdgeRefPatchRadius(fields.patchRadius);
    parameters().setEdgeRefPatchBackupDistance(fields.backupDistance);
}

// The edge dialog without a fourth field.
bool editPlainEdgeFields(CRVDataViewDoc& doc, ZELM::_FeatEdge<double>& edge) {
    EdgeFields fields = edgeFields(edge);
    const std::string unit = doc.unitName();
    if (!CEditPropertyDbl(doc.ui()).editValues(
            "Edge Algorithm Settings",
            {{"Extrusion", unit, &fields.extrusion, 3, 0.0, kLengthLimit, um},
             {"Patch radius", unit, &fields.patchRadius, 3, 0.0, kLengthLimit, um},
             {"Backup dist", unit, &fields.backupDistance, 3, 0.0, kLengthLimit, um}})) {
        return false;
    }
    storeExtrusion(edge, fields.extrusion);
    storeEdgePatch(fields);
    return true;
}

} // namespace

bool editHoleSettings(CRVDataViewDoc& doc, Feature& record) {
    auto& hole = dynamic_cast<ZELM::_FeatHole<double>&>(record);
    const std::string unit = doc.unitName();
    double extrusion = hole.getExtrusion();
    // The ratio must be at least 1 and is shown with one decimal.
    double ratio = parameters().getHoleRingBandInnerRadiusRatio();
    double bandSize = parameters().getHoleRingBandSize();
    // Starts at 0 on every opening rather than from the record, so the dialog always offers the
    // first choice.
    double fitOption = 0.0;
    if (!CEditPropertyDbl(doc.ui()).editValues("Hole Algorithm Settings",
                                               {{"Extrusion", unit, &extrusion, 3, 0.0, kLengthLimit, um},
                                                {"RingBand R-Ratio", "", &ratio, 1, 1.0, kLengthLimit},
                                                {"RingBand Size", unit, &bandSize, 3, 0.0, kLengthLimit, um},
                                                {"CircleFit (LIC/MSC/LSE)", "", &fitOption, 0, 0.0, 2.0}})) {
        return false;
    }
    hole.setExtrusion(extrusion);
    parameters().setHoleRingBandInnerRadiusRatio(ratio);
    parameters().setHoleRingBandSize(bandSize);
    // static_cast truncates, so any confirmed fractional value becomes its whole part, within 0 to
    // 2.
    hole.setFitOption(static_cast<int>(fitOption));
    return true;
}

bool editRoundSlotSettings(CRVDataViewDoc& doc, Feature& record) {
    auto& slot = dynamic_cast<ZELM::_FeatRoundSlot<double>&>(record);
    double extrusion = slot.getExtrusion();
    // As for holes, the fit option starts at 0 each time; its range is 0 to 1.
    double fitOption = 0.0;
    if (!CEditPropertyDbl(doc.ui()).editValues(
            "RoundSlot Algorithm Settings",
            {{"Extrusion", doc.unitName(), &extrusion, 3, 0.0, kLengthLimit, um},
             {"SlotFit (ParEdges/AllEdges)", "", &fitOption, 0, 0.0, 1.0}})) {
        return false;
    }
    slot.setExtrusion(extrusion);
    slot.setFitOption(static_cast<int>(fitOption));
    return true;
}

bool editEdgeSettings(CRVDataViewDoc& doc, Feature& record) {
    return editPlainEdgeFields(doc, dynamic_cast<ZELM::_FeatEdge<double>&>(record));
}

// The angle shown is the one in force when the dialog opens; until OK the parameter holds 90 degrees.
bool editGapFlushSettings(CRVDataViewDoc& doc, Feature& record) {
    auto& gapFlush = dynamic_cast<ZELM::_FeatGapFlush<double>&>(record);
    const std::string unit = doc.unitName();
    double extrusion = gapFlush.getExtrusion();
    double patchRadius = parameters().getGapFlushRefPatchRadius();
    double backupDistance = parameters().getGapFlushRefPatchBackupDistance();
    double angle = parameters().getGapFlushMinVertexAngle();
    parameters().setGapFlushMinVertexAngle(std::numbers::pi / 2.0);
    // The angle is the only field tagged Stored::Radians and labelled deg, with limits of 0 to 90.
    if (!CEditPropertyDbl(doc.ui()).editValues(
            "Gap&Flush Algorithm Settings",
            {{"Extrusion", unit, &extrusion, 3, 0.0, kLengthLimit, um},
             {"Patch radius", unit, &patchRadius, 3, 0.0, kLengthLimit, um},
             {"Backup dist", unit, &backupDistance, 3, 0.0, kLengthLimit, um},
             {"MinVertexAngle", "deg", &angle, 1, 0.0, 90.0, Stored::Radians}})) {
        return false;
    }
    gapFlush.setExtrusion(extrusion);
    parameters().setGapFlushRefPatchRadius(patchRadius);
    parameters().setGapFlushRefPatchBackupDistance(backupDistance);
    parameters().setGapFlushMinVertexAngle(angle);
    return true;
}

bool editEdgeRefPairSettings(CRVDataViewDoc& doc, Feature& record) {
    // The pair record is handled as a fixture edge; any non-zero stored direction is shown as 1.
    auto& pair = dynamic_cast<ZELM::_FeatFixtureEdge<double>&>(record);
    EdgeFields fields = edgeFields(pair);
    double searchDirection = pair.getSearchDirection() != 0 ? 1.0 : 0.0;
    if (!editEdgeFields(doc, "EdgeRefPair Algorithm Settings", fields, "SearchDir (0=head/1=tail)",
                        searchDirection, 1.0)) {
        return false;
    }
    storeExtrusion(pair, fields.extrusion);
    // Any non-zero entry stores 1; the limits keep the entry within 0 to 1.
    pair.setSearchDirection(searchDirection == 0.0 ? 0 : 1);
    storeEdgePatch(fields);
    return true;
}

bool editFixtureEdgeSettings(CRVDataViewDoc& doc, Feature& record) {
    auto& edge = dynamic_cast<ZELM::_FeatFixtureEdge<double>&>(record);
    EdgeFields fields = edgeFields(edge);
    // Starts at 0 rather than from the record, with a range of 0 to 2.
    double searchDirection = 0.0;
    if (!editEdgeFields(doc, "Edge Algorithm Settings", fields, "0 = \"L-to-R\" / 1 = \"R-to-L\"",
                        searchDirection, 2.0)) {
        return false;
    }
    // Only a positive entry is stored, always as 1, so an entry of 2 also gives 1; an entry of 0
    // leaves the record's direction as it was.
    if (searchDirection > 0.0) {
        edge.setSearchDirection(1);
    }
    // Here the direction is stored before the extrusion and the patch values.
    storeExtrusion(edge, fields.extrusion);
    storeEdgePatch(fields);
    return true;
}
