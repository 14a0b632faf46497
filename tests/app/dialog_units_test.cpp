// Every dialog that shows a length, in every display unit, confirmed as it was shown: nothing stored
// changes, and every length is shown with the digits that read back as its stored value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "app/c_locale_text.h"
#include "app/feature_settings_dialogs.h"
#include "app/render/gl_data_container.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_sphere.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "tests/app/document_fixture.h"

using namespace ZELM;

namespace {

using Values = std::vector<double>;

// Shorthand for the one parameter object the whole process shares. A dialog that stores into it
// would change it for every later case, so the fixture saves it through processWide in SetUp and
// puts it back through restoreProcessWide in TearDown.
FeatAlgorithmParameters& parameters() {
    return *FeatAlgorithmParameters::instance();
}

// The order is plane, line, hole, sphere. setThresholds reads the values back by index in this
// same order, so the two must change together.
Values thresholds() {
    return {FeatSystemPlaneFitThreshold::instance()->getValue(),
            FeatSystemLineFitThreshold::instance()->getValue(),
            FeatSystemHoleFitThreshold::instance()->getValue(),
            FeatSystemSphereFitThreshold::instance()->getValue()};
}

// Needs at least four values, in the order thresholds() gives them. It takes indices 0 to 3 and
// ignores any values after them.
void setThresholds(const Values& values) {
    FeatSystemPlaneFitThreshold::instance()->setValue(values[0]);
    FeatSystemLineFitThreshold::instance()->setValue(values[1]);
    FeatSystemHoleFitThreshold::instance()->setValue(values[2]);
    FeatSystemSphereFitThreshold::instance()->setValue(values[3]);
}

// The process-wide values some dialog shows and stores.
Values processWide() {
    // Layout of the snapshot: indices 0 to 3 are the thresholds, index 4 is the hole-fit iteration
    // count stored as a double, and indices 5 to 12 are the remaining parameters in the order
    // listed. restoreProcessWide relies on this order, so a value added here needs its setter at
    // the same index there.
    FeatAlgorithmParameters& p = parameters();
    Values values = thresholds();
    values.insert(values.end(),
                  {static_cast<double>(p.getMaxHoleFitIterations()), p.getHoleCenterConvergeTol(),
                   p.getHoleRingBandInnerRadiusRatio(), p.getHoleRingBandSize(), p.getEdgeRefPatchRadius(),
                   p.getEdgeRefPatchBackupDistance(), p.getGapFlushRefPatchRadius(),
                   p.getGapFlushRefPatchBackupDistance(), p.getGapFlushMinVertexAngle()});
    return values;
}

// Inverse of processWide. Index 4 is cast back to int, which is exact for any iteration count that
// went in through processWide.
void restoreProcessWide(const Values& v) {
    setThresholds(v);
    FeatAlgorithmParameters& p = parameters();
    p.setMaxHoleFitIterations(static_cast<int>(v[4]));
    p.setHoleCenterConvergeTol(v[5]);
    p.setHoleRingBandInnerRadiusRatio(v[6]);
    p.setHoleRingBandSize(v[7]);
    p.setEdgeRefPatchRadius(v[8]);
    p.setEdgeRefPatchBackupDistance(v[9]);
    p.setGapFlushRefPatchRadius(v[10]);
    p.setGapFlushRefPatchBackupDistance(v[11]);
    p.setGapFlushMinVertexAngle(v[12]);
}

// Flattens a record into eleven numbers: location x, y, z, then orientation, direction, search
// radius and deviation limit. settingsOf appends the extrusion as a twelfth. The test compares
// these vectors with EXPECT_EQ, so every number must come back bit for bit.
Values ofRecord(const _FeatCommon<double>& record) {
    const MathVector at = record.getLocation().getCoordinates();
    const MathVector orientation = record.getOrientation();
    const MathVector direction = record.getDirection();
    return {at.x,
            at.y,
            at.z,
            orientation.x,
            orientation.y,
            orientation.z,
            direction.x,
            direction.y,
            direction.z,
            record.getSearchRadius(),
            record.getRefSurfaceDeviationLimit()};
}

// A length row of a shown dialog: the dialog's place among those shown, the row, the stored value and
// the text millimetres show it with.
struct LengthRow {
    // Index into the dialogs shown, in the order of DialogCase::titles. For example, 3 is the
    // fourth dialog of FeatureNominals, "Data Selection".
    std::size_t dialog;
    int row;
    // The stored length in micrometres. inMillimetres is checked only when the display unit is
    // millimetres.
    double micrometres;
    const char* inMillimetres;
};

// What a command shows of a record or of what it is given, before its dialogs and after them.
struct Seen {
    // Compared with EXPECT_EQ after the dialogs. justRun leaves both empty, so those cases are
    // checked only through the process-wide values.
    Values before;
    Values after;
};

struct DialogCase {
    const char* name;
    std::vector<std::string> titles; // shown one after the other, each confirmed as shown
    // Runs the command; the process-wide values are compared by the test itself.
    std::function<Seen(CRVDataViewDoc&)> run;
    // The rows whose length text is checked; a dialog may show more rows than are listed here.
    std::vector<LengthRow> lengths;
};

// Lets gtest print a case by its name in failure output instead of dumping its bytes.
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

// Opens the settings dialog on a default-constructed record. It snapshots the record, extrusion
// included, before and after, and expects edit to report the dialog as confirmed.
template <class Record>
Seen settingsOf(bool (*edit)(CRVDataViewDoc&, CRVDataViewDoc::Feature&), CRVDataViewDoc& doc) {
    Record record;
    Seen seen{ofRecord(record), {}};
    seen.before.push_back(record.getExtrusion());
    EXPECT_TRUE(edit(doc, record));
    seen.after = ofRecord(record);
    seen.after.push_back(record.getExtrusion());
    return seen;
}

// For commands that only act on the document. Their stored effects are the process-wide values,
// which the test compares itself, so an empty Seen is returned.
template <void (CRVDataViewDoc::*command)()> Seen justRun(CRVDataViewDoc& doc) {
    (doc.*command)();
    return {};
}

// A nominal feature as a user left it in millimetres before switching units.
Seen nominals(CRVDataViewDoc& doc) {
    // These values need more digits than the usual three. For example, 120000.5 µm is 120.0005 mm
    // (four decimals) and -80000.25 µm is -80.00025 mm (five), so a display rounded to three
    // decimals would store a different length.
    _FeatRoundSlot<double>& nominal = doc.nominalFeature();
    nominal.setLocation(_GeoPoint<double>(120000.5, -80000.25, 350000.0));
    nominal.setOrientation(MathVector(0.0, 0.6, 0.8));
    nominal.setDirection(MathVector(1.0, 0.0, 0.0));
    nominal.setSearchRadius(12700.0);
    nominal.setRefSurfaceDeviationLimit(300.0);
    Seen seen{ofRecord(nominal), {}};
    _FeatSphere<double> record;
    MathVector direction(0.0, 0.0, 0.0);
    // The dialogs fill record and direction from the nominal. The checks that follow show that
    // location, search radius and direction are handed over unchanged.
    EXPECT_TRUE(doc.askFeatureNominals(record, &direction));
    seen.after = ofRecord(nominal);
    EXPECT_EQ(direction, nominal.getDirection());
    EXPECT_EQ(record.getLocation().getCoordinates(), nominal.getLocation().getCoordinates());
    EXPECT_EQ(record.getSearchRadius(), nominal.getSearchRadius());
    return seen;
}

// One case per length-showing dialog. Each titles list is the order in which the scripted UI
// expects the dialogs, and each LengthRow names a dialog by its index in that list.
const DialogCase kDialogs[] = {
    {"OptionsHole",
     {"Hole Algorithm Settings"},
     justRun<&CRVDataViewDoc::OnHoleSettings>,
     {{0, 1, 5.0, "0.005"}}},
    {"System",
     {"System-wide algorithm Parameters"},
     justRun<&CRVDataViewDoc::OnSystem>,
     {{0, 0, 500.0, "0.500"}, {0, 1, 100.0, "0.100"}, {0, 2, 500.0, "0.500"}, {0, 3, 500.0, "0.500"}}},
    {"HoleFeature",
     {"Hole Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatHole<double>>(editHoleSettings, doc); },
     {{0, 0, 0.0, "0.000"}, {0, 2, 5000.0, "5.000"}}},
    {"RoundSlot",
     {"RoundSlot Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatRoundSlot<double>>(editRoundSlotSettings, doc); },
     {{0, 0, 0.0, "0.000"}}},
    {"Edge",
     {"Edge Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatEdge<double>>(editEdgeSettings, doc); },
     {{0, 1, 5000.0, "5.000"}, {0, 2, 5000.0, "5.000"}}},
    {"GapFlush",
     {"Gap&Flush Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatGapFlush<double>>(editGapFlushSettings, doc); },
     {{0, 1, 3500.0, "3.500"}, {0, 2, 5000.0, "5.000"}}},
    {"EdgeRefPair",
     {"EdgeRefPair Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatEdgeRefPair<double>>(editEdgeRefPairSettings, doc); },
     {{0, 1, 5000.0, "5.000"}, {0, 2, 5000.0, "5.000"}}},
    {"FixtureEdge",
     {"Edge Algorithm Settings"},
     [](CRVDataViewDoc& doc) { return settingsOf<_FeatFixtureEdge<double>>(editFixtureEdgeSettings, doc); },
     {{0, 1, 5000.0, "5.000"}, {0, 2, 5000.0, "5.000"}}},
    {"FeatureNominals",
     {"Feature Location", "Feature Orientation", "Feature Direction", "Data Selection"},
     nominals,
     {{0, 0, 120000.5, "120.0005"},
      {0, 1, -80000.25, "-80.00025"},
      {0, 2, 350000.0, "350.000"},
      {3, 0, 12700.0, "12.700"},
      {3, 1, 300.0, "0.300"}}},
    {"AskedValue",
     {"User Input"},
     [](CRVDataViewDoc& doc) {
         // Confirming the value as shown must return exactly 12700 in every unit. Before is the
         // value offered and after is the value returned.
         return Seen{{12700.0}, {doc.askValue("Radius", 12700.0)}};
     },
     {{0, 0, 12700.0, "12.700"}}},
    {"WeightedAverage",
     {"Average Filter Parameters"},
     justRun<&CRVDataViewDoc::OnWeightedAverage>,
     {{0, 1, 500.0, "0.500"}}},
    {"ChordalDeviation",
     {"Chordal-Deviation Filter Parameters"},
     justRun<&CRVDataViewDoc::OnChordalDeviation>,
     {{0, 0, 250.0, "0.250"}, {0, 1, 5000.0, "5.000"}}},
    {"OverlapMinimization",
     {"Overlap Minimization Parameters"},
     justRun<&CRVDataViewDoc::OnOverlapMinimization>,
     {{0, 0, 500.0, "0.500"}}},
    {"VolumeSelector",
     {"Volume Location", "Volume direction", "User Input", "User Input"},
     justRun<&CRVDataViewDoc::OnVolumeSelector>,
     {{2, 0, 250.0, "0.250"}}},
};

struct UnitCase {
    const char* name;
    int unit;
    double micrometres; // in one unit
};

// Micrometres per display unit. For example, 12700 µm is 0.5 inch (12700 / 25400) and 12700
// micron.
const UnitCase kUnits[] = {
    {"mm", UnitSystem::Millimetre, 1000.0},
    {"inch", UnitSystem::Inch, 25400.0},
    {"micron", UnitSystem::Micrometre, 1.0},
};

// A shown text reads back as the stored length when the number it shows, in micrometres, is that
// length; where no number is, it reads back as the length in the unit.
bool readsBackAs(const std::string& text, double micrometres, double unit) {
    // There are two ways to read back. Either the parsed number times the unit equals the stored
    // length, or it equals the stored length divided by the unit. The second accepts a text such
    // as "120.0005" mm, whose double times 1000 may miss 120000.5 while 120000.5 / 1000 rounds to
    // that same double.
    const double shown = cParseDouble(text);
    return shown * unit == micrometres || shown == micrometres / unit;
}

// Counts the digits after the point: "12" gives 0, "0.500" gives 3 and "-80.00025" gives 5.
int decimalsOf(const std::string& text) {
    const auto point = text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Each dialog-and-unit case starts from the fixture's document and restores the process-wide
// values afterwards, so cases cannot leak into one another.
class DialogUnits : public DocumentTest,
                    public ::testing::WithParamInterface<std::tuple<DialogCase, UnitCase>> {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        saved_ = processWide();
    }
    void TearDown() override {
        restoreProcessWide(saved_);
        DocumentTest::TearDown();
    }
    Values saved_;
};

TEST_P(DialogUnits, ConfirmedAsShownKeepWhatWasThereAndShowItExactly) {
    const auto& [dialog, unit] = GetParam();
    // The unit is set before the document's dialogs are shown, and every title is queued to be
    // confirmed unchanged, in order.
    setUnit(unit.unit);
    for (const std::string& title : dialog.titles) {
        ui_.expectConfirmAsShown(title);
    }
    const Values before = processWide();
    const Seen seen = dialog.run(*doc_);
    // Confirming without edits must store nothing new, even where the shown text is rounded.
    EXPECT_EQ(processWide(), before);
    EXPECT_EQ(seen.after, seen.before);
    // The streamed message is built only when the expectation fails, that is, when messages is not
    // empty, so front() is never taken on an empty list.
    EXPECT_TRUE(ui_.messages().empty()) << ui_.messages().front();

    const std::vector<PropertyDialogModel>& shown = ui_.editsShown();
    // ASSERT rather than EXPECT, so the loop below never indexes a dialog that was not shown.
    ASSERT_EQ(shown.size(), dialog.titles.size());
    for (const LengthRow& length : dialog.lengths) {
        const std::string& text = shown[length.dialog].rows[length.row].text;
        SCOPED_TRACE(shown[length.dialog].rows[length.row].label + " shown as " + text);
        EXPECT_TRUE(readsBackAs(text, length.micrometres, unit.micrometres));
        EXPECT_GE(decimalsOf(text), 3);
        // No shorter text would do.
        if (decimalsOf(text) > 3) {
            const std::string shorter =
                cFormat("%.*f", decimalsOf(text) - 1, length.micrometres / unit.micrometres);
            EXPECT_FALSE(readsBackAs(shorter, length.micrometres, unit.micrometres)) << shorter;
        }
        // The exact expected texts are written for millimetres only, so the other units are
        // checked only by reading back and by digit count.
        if (unit.unit == UnitSystem::Millimetre) {
            EXPECT_EQ(text, length.inMillimetres);
        }
    }
}

// Every dialog runs in every unit: 14 dialogs times 3 units gives 42 cases, named like
// "Edge_inch".
INSTANTIATE_TEST_SUITE_P(AllLengthDialogs, DialogUnits,
                         ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::ValuesIn(kUnits)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
