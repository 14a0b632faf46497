/*
 * Runs the single-feature measuring commands from one table of rows. singleFeatureCommand returns
 * a command's row. runSingleFeature makes the row's record and lets setUpRecord ask the nominal
 * prompts, the always prompts and the settings dialog. It then extracts the feature from the row's
 * own target or from the first scan set, and shows the report, the statistics boxes, the row's
 * after-statistics step and, when the row asks, the intermediate results. The prompt constants and
 * the small makers and hooks in the unnamed namespace fill the rows' function pointers; each OnX
 * handler only picks its row.
 */
#include <array>
#include <cstddef>

#include "app/boolean_property.h"
#include "app/edit_property.h"
#include "app/feature_settings_dialogs.h"
#include "app/measured_dlg.h"
#include "app/rv_data_view_doc.h"
#include "app/single_feature_command.h"
#include "core/geo_line.h"
#include "core/scan_set.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"

namespace {

using Feature = CRVDataViewDoc::Feature;
using Prompt = SingleFeatureCommand::ValuePrompt;

// The rows' records are made by the rows themselves, so the kind of a record is known.
template <class Kind> Kind& as(Feature& record) {
    // Unchecked static_cast: a row's prompt or hook must only be used with that row's own record
    // kind.
    return static_cast<Kind&>(record);
}
template <class Kind> const Kind& as(const Feature& record) {
    return static_cast<const Kind&>(record);
}

template <class Kind> std::unique_ptr<Feature> make(CRVDataViewDoc&) {
    // One maker per record kind, fitting makeRecord; it asks nothing.
    return std::make_unique<Kind>();
}

// "Edge" asks which algorithm first; a fixture edge also asks for its search direction.
std::unique_ptr<Feature> makeEdge(CRVDataViewDoc& doc) {
    // Any answer but Yes makes a plain edge record.
    if (doc.ui().messageBox("Use FixtureEdge algorithm?", kApplicationTitle, MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
        return std::make_unique<ZELM::_FeatEdge<double>>();
    }
    auto edge = std::make_unique<ZELM::_FeatFixtureEdge<double>>();
    int searchDirection = 0;
    // Cancelling the search-direction entry returns null, which ends the command before any other
    // question.
    if (!CEditProperty(doc.ui()).editValues("FixtureEdge Search Direction",
                                            {{"0 = L-to-R / 1 = R-to-L", "", &searchDirection, 0, 1}})) {
        return nullptr;
    }
    // Any nonzero entry is stored as 1.
    edge->setSearchDirection(searchDirection != 0 ? 1 : 0);
    return edge;
}

// The record's line runs through its location along the entered direction.
void setLineRangeDirection(Feature& record, const ZELM::MathVector& direction) {
    // Reads the record's location as it stands when setUpRecord calls this hook, after
    // askFeatureNominals.
    as<ZELM::_FeatLineRange<double>>(record).setLine(ZELM::_GeoLine<double>(record.getLocation(), direction));
}

// "Sphere" with more than one scan set: the merged first surfaces when the user wants them.
std::unique_ptr<CRVDataViewDoc::ScanSet> sphereTarget(CRVDataViewDoc& doc) {
    // With one scan set nothing is asked; null sends the extraction to the first scan set and
    // tells afterStatistics the result is not merged.
    if (doc.scanSetCount() > 1 && doc.ui().messageBox("Merge all scan sets?", kApplicationTitle,
                                                      MessageButtons::YesNo) == MessageAnswer::Yes) {
        // The merged set is owned by runSingleFeature until its command ends.
        return doc.mergeScanSets();
    }
    return nullptr;
}

void colourSphereDeviations(CRVDataViewDoc& doc, const Feature& result, bool merged) {
    // Adapts the document's sphere colouring to the afterStatistics hook.
    doc.showSphereDeviations(result, merged);
}

// Each prompt shows the record's current length from get and stores the answer with set.
constexpr Prompt kHoleRadius{"Radius",
                             [](const Feature& r) { return as<ZELM::_FeatHole<double>>(r).getRadius(); },
                             [](Feature& r, double v) { as<ZELM::_FeatHole<double>>(r).setRadius(v); }};
constexpr Prompt kHoleExtrusion{
    "Extrusion", [](const Feature& r) { return as<ZELM::_FeatHole<double>>(r).getExtrusion(); },
    [](Feature& r, double v) { as<ZELM::_FeatHole<double>>(r).setExtrusion(v); }};
// Shared by the round and square slot rows, so both records are read through _FeatSlot.
constexpr Prompt kSlotLength{"Length",
                             [](const Feature& r) { return as<ZELM::_FeatSlot<double>>(r).getLength(); },
                             [](Feature& r, double v) { as<ZELM::_FeatSlot<double>>(r).setLength(v); }};
constexpr Prompt kSlotWidth{"Width",
                            [](const Feature& r) { return as<ZELM::_FeatSlot<double>>(r).getWidth(); },
                            [](Feature& r, double v) { as<ZELM::_FeatSlot<double>>(r).setWidth(v); }};
// A round slot's ends are half circles: its radius is half its width.
constexpr Prompt kRoundSlotWidth{"Width",
                                 [](const Feature& r) { return as<ZELM::_FeatSlot<double>>(r).getWidth(); },
                                 [](Feature& r, double v) {
                                     // The radius is taken from getWidth after setWidth, so it
                                     // follows what the record stored: a width of 8 gives a radius
                                     // of 4.
                                     auto& slot = as<ZELM::_FeatRoundSlot<double>>(r);
                                     slot.setWidth(v);
                                     slot.setRadius(slot.getWidth() * 0.5);
                                 }};
constexpr Prompt kSlotExtrusion{
    "Extrusion", [](const Feature& r) { return as<ZELM::_FeatSlot<double>>(r).getExtrusion(); },
    [](Feature& r, double v) { as<ZELM::_FeatSlot<double>>(r).setExtrusion(v); }};
constexpr Prompt kSphereRadius{"Radius",
                               [](const Feature& r) { return as<ZELM::_FeatSphere<double>>(r).getRadius(); },
                               [](Feature& r, double v) { as<ZELM::_FeatSphere<double>>(r).setRadius(v); }};
constexpr Prompt kCylinderRadius{
    "Radius", [](const Feature& r) { return as<ZELM::_FeatCylinder<double>>(r).getRadius(); },
    [](Feature& r, double v) { as<ZELM::_FeatCylinder<double>>(r).setRadius(v); }};
constexpr Prompt kCylinderLength{
    "Length", [](const Feature& r) { return as<ZELM::_FeatCylinder<double>>(r).getLength(); },
    [](Feature& r, double v) { as<ZELM::_FeatCylinder<double>>(r).setLength(v); }};

} // namespace

// The table is built once, on the first call, and indexed by the enum value. Its rows must stay in
// SingleFeature order and number kSingleFeatureCount, and the designated fields of each row must
// follow the member order of SingleFeatureCommand.
const SingleFeatureCommand& singleFeatureCommand(SingleFeature command) {
    using enum ReportFormat;
    // Rows leave out what they do not use, which means no prompts, no settings dialog, the first
    // scan set as target, no statistics and no extra display.
    static const std::array<SingleFeatureCommand, kSingleFeatureCount> rows = {{
        {.makeRecord = make<ZELM::_FeatPatch<double>>,
         .format = F1,
         .statistics = {{0, "Patch Measurement", "Deviation", false}}},
        {.makeRecord = make<ZELM::_FeatHole<double>>,
         .nominalPrompts = {kHoleRadius},
         .settings = editHoleSettings,
         .format = F2,
         .statistics = {{1, "Hole Measurement", "Radius", true},
                        {0, "Hole Measurement", "Reference Plane", false}},
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatHexHole<double>>,
         .alwaysPrompts = {kHoleExtrusion},
         .format = F3,
         .statistics = {{1, "Hole Measurement", "Radius", true},
                        {0, "Hole Measurement", "Reference Plane", false}},
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatRoundSlot<double>>,
         .direction = true,
         .nominalPrompts = {kSlotLength, kRoundSlotWidth},
         .settings = editRoundSlotSettings,
         .format = F4,
         .statistics = {{2, "Slot Measurement", "Radius", true},
                        {1, "Slot Measurement", "Parallel Edges", false},
                        {0, "Slot Measurement", "Reference Plane", false}},
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatSquareSlot<double>>,
         .direction = true,
         .nominalPrompts = {kSlotLength, kSlotWidth},
         .alwaysPrompts = {kSlotExtrusion},
         .format = F5,
         .statistics = {{1, "Slot Measurement", "Parallel Edges", false},
                        {0, "Slot Measurement", "Reference Plane", false}},
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatSphere<double>>,
         .nominalPrompts = {kSphereRadius},
         .ownTarget = sphereTarget,
         .format = F6,
         .statistics = {{0, "Sphere Measurement", "Radius", true}},
         .afterStatistics = colourSphereDeviations},
        {.makeRecord = make<ZELM::_FeatCylinder<double>>,
         .nominalPrompts = {kCylinderRadius, kCylinderLength},
         .format = F7,
         .statistics = {{0, "Cylinder Measurement", "Radius", true}}},
        {.makeRecord = makeEdge,
         .direction = true,
         .edgeProjectionBox = true,
         .settings = editEdgeSettings,
         .format = F8,
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatEdgeRefPair<double>>,
         .direction = true,
         .edgeProjectionBox = true,
         .settings = editEdgeRefPairSettings,
         .format = F10},
        {.makeRecord = make<ZELM::_FeatCorner<double>>, .direction = true, .format = F9},
        {.makeRecord = make<ZELM::_FeatGapFlush<double>>,
         .direction = true,
         .settings = editGapFlushSettings,
         .format = F11,
         .intermediateResultsAgain = true},
        {.makeRecord = make<ZELM::_FeatSTypeCorner<double>>, .direction = true, .format = F9},
        {.makeRecord = make<ZELM::_FeatMinRange<double>>, .format = F8},
        {.makeRecord = make<ZELM::_FeatLineRange<double>>,
         .direction = true,
         .setDirection = setLineRangeDirection,
         .format = F8},
        {.makeRecord = make<ZELM::_FeatFixtureEdge<double>>,
         .direction = true,
         .edgeProjectionBox = true,
         .settings = editFixtureEdgeSettings,
         .format = F8,
         .intermediateResultsAgain = true},
    }};
    // The command must be one of the enum's named values.
    return rows[static_cast<std::size_t>(command)];
}

namespace {

// Prompts are asked in vector order, so each one's default is read after the previous answer has
// been stored.
void askValues(CRVDataViewDoc& doc, const std::vector<Prompt>& prompts, Feature& record) {
    for (const Prompt& prompt : prompts) {
        // The record's current value goes to askValue with the label, and whatever it returns is
        // stored.
        prompt.set(record, doc.askValue(prompt.label, prompt.get(record)));
    }
}

// Ticked means projected (0); the box's state after Cancel is the state it was shown with.
void askEdgeProjection(CRVDataViewDoc& doc, Feature& record) {
    auto& edge = as<ZELM::_FeatEdge<double>>(record);
    // Any value other than 0 shows the box unticked and is stored back as 1.
    bool projecting = edge.getEdgeProjection() == 0;
    CBooleanProperty(doc.ui()).editValues("Edge projection property",
                                          {{"Projecting edge point to ref plane", &projecting}});
    edge.setEdgeProjection(projecting ? 0 : 1);
}

} // namespace

// Without useFeatNominal, only the always prompts and the settings dialog are asked. Returns false
// when the nominals or the settings dialog are cancelled.
bool CRVDataViewDoc::setUpRecord(const SingleFeatureCommand& command, Feature& record) {
    if (useFeatNominal) {
        // The zero direction is only used when the row asks for one; otherwise askFeatureNominals
        // gets null and no direction is set.
        ZELM::MathVector direction(0.0, 0.0, 0.0);
        if (!askFeatureNominals(record, command.direction ? &direction : nullptr)) {
            return false;
        }
        if (command.direction) {
            // A row's setDirection hook replaces the record's own setDirection, as for line
            // ranges, whose direction goes into their line.
            if (command.setDirection) {
                command.setDirection(record, direction);
            } else {
                record.setDirection(direction);
            }
        }
        askValues(*this, command.nominalPrompts, record);
        if (command.edgeProjectionBox) {
            askEdgeProjection(*this, record);
        }
    }
    askValues(*this, command.alwaysPrompts, record);
    // A row without a settings dialog counts as accepted.
    return !command.settings || command.settings(*this, record);
}

void CRVDataViewDoc::runSingleFeature(const SingleFeatureCommand& command) {
    // With no scan set the command does nothing, before making a record or asking anything.
    if (scanSets_.empty()) {
        return;
    }
    runCommand([&] {
        // The record is owned here and outlives extraction, so showIntermediateResults can still
        // read it at the end.
        const std::unique_ptr<Feature> record = command.makeRecord(*this);
        // makeRecord returns null when its question was cancelled, and setUpRecord returns false
        // on any cancel; either ends the command quietly.
        if (!record || !setUpRecord(command, *record)) {
            return;
        }
        // Kept for the whole lambda; its presence also tells afterStatistics that the result came
        // from the merged set.
        const std::unique_ptr<ScanSet> ownTarget = command.ownTarget ? command.ownTarget(*this) : nullptr;
        const Feature* result = extractFeature(*record, ownTarget ? *ownTarget : *scanSets_.front());
        // A null result ends the command without showing anything.
        if (!result) {
            return;
        }
        CMeasuredDlg box(ui_);
        box.m_text = featureReport(command.format, *result);
        box.doModal();
        // One box per entry, in row order, each with the axis statistics selected by the entry's
        // key.
        for (const SingleFeatureCommand::StatisticsEntry& entry : command.statistics) {
            showStatistics(result->getAxisStatistics(entry.key), entry.title, entry.label, entry.withMean,
                           false);
        }
        if (command.afterStatistics) {
            command.afterStatistics(*this, *result, ownTarget != nullptr);
        }
        // These show the record that was set up, not the extracted result.
        if (command.intermediateResultsAgain) {
            showIntermediateResults(*record);
        }
    });
}

// Each handler only selects its row; what a command asks and shows is decided by the row.
void CRVDataViewDoc::OnPatch() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Patch));
}
void CRVDataViewDoc::OnHole() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Hole));
}
void CRVDataViewDoc::OnHexHole() {
    runSingleFeature(singleFeatureCommand(SingleFeature::HexHole));
}
void CRVDataViewDoc::OnRoundSlot() {
    runSingleFeature(singleFeatureCommand(SingleFeature::RoundSlot));
}
void CRVDataViewDoc::OnSquareSlot() {
    runSingleFeature(singleFeatureCommand(SingleFeature::SquareSlot));
}
void CRVDataViewDoc::OnSphere() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Sphere));
}
void CRVDataViewDoc::OnCylinder() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Cylinder));
}
void CRVDataViewDoc::OnEdge() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Edge));
}
void CRVDataViewDoc::OnCorner() {
    runSingleFeature(singleFeatureCommand(SingleFeature::Corner));
}
void CRVDataViewDoc::OnGapAndFlush() {
    runSingleFeature(singleFeatureCommand(SingleFeature::GapAndFlush));
}
void CRVDataViewDoc::OnSTypeCorner() {
    runSingleFeature(singleFeatureCommand(SingleFeature::STypeCorner));
}
void CRVDataViewDoc::OnMinRange() {
    runSingleFeature(singleFeatureCommand(SingleFeature::MinRange));
}
void CRVDataViewDoc::OnLineRange() {
    runSingleFeature(singleFeatureCommand(SingleFeature::LineRange));
}
void CRVDataViewDoc::OnFixtureEdge() {
    runSingleFeature(singleFeatureCommand(SingleFeature::FixtureEdge));
}
