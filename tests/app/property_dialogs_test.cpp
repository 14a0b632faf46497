/*
 * Tests the numeric and boolean property dialogs against a scripted interface. Each test first
 * queues the edit boxes, check boxes and message boxes the dialog should show, with the texts it
 * should present and the answers to give. It then calls editValues with fields that point at local
 * variables, and checks the return value and which variables changed. The cases cover limit checks
 * in field order, reading of typed text, cancel, hidden rows, wide limits, inch conversion of a
 * stored length, integer limits and check boxes.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/boolean_property.h"
#include "app/edit_property.h"
#include "app/edit_property_dbl.h"
#include "app/unit_system.h"
#include "tests/app/scripted_ui.h"

namespace {

// Two fields, "Gap" within 0..10 and "Depth" within -5..5, starting at 2.5 and 1.0.
struct TypedCase {
    const char* name;
    // Texts the script returns for Gap and Depth, in that order.
    std::vector<std::string> typed;
    bool accepted;
    // Expected values after the call; a rejected case can still show an earlier field already
    // written.
    double gap;
    double depth;
    const char* rejection; // message box text, or nullptr
};

// Lets googletest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class EditPropertyDblTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(EditPropertyDblTyped, ChecksFieldsInOrderAndWritesTheAcceptedOnes) {
    const TypedCase& c = GetParam();
    ScriptedUI ui;
    // The shown texts carry each field's decimals: 3 for Gap gives "2.500", 1 for Depth gives
    // "1.0".
    ui.expectEdit("Gap Settings", {"Gap", "2.500", "Depth", "1.0"}, c.typed);
    if (c.rejection) {
        ui.expectMessage(c.rejection, "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    }
    double gap = 2.5;
    double depth = 1.0;
    CEditPropertyDbl dialog(ui);
    // Each field gives label, unit, target variable, decimals, lower limit and upper limit,
    // matching the texts expected above.
    const bool ok = dialog.editValues(
        "Gap Settings", {{"Gap", "mm", &gap, 3, 0.0, 10.0}, {"Depth", "mm", &depth, 1, -5.0, 5.0}});
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(gap, c.gap);
    EXPECT_EQ(depth, c.depth);
}

// SecondBelowKeepsFirst shows that fields are checked and written one after another: Gap 4 is
// stored before Depth -5.5 is rejected. TextReadsAsZero and CommaIsNoDecimalPoint expect only the
// leading number to be read, so "abc" gives 0, "  -2.5e0xyz" gives -2.5 and "1,5" gives 1, while
// nan and inf fail the limits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditPropertyDblTyped,
    ::testing::Values(
        TypedCase{"BothWithin", {"3.14159", "-5"}, true, 3.14159, -5.0, nullptr},
        TypedCase{"UpperLimitInclusive", {"10", "5.0"}, true, 10.0, 5.0, nullptr},
        TypedCase{"FirstAbove", {"10.001", "0"}, false, 2.5, 1.0, "\"Gap\" exceeds limits!"},
        TypedCase{"SecondBelowKeepsFirst", {"4", "-5.5"}, false, 4.0, 1.0, "\"Depth\" exceeds limits!"},
        TypedCase{"NotANumberFails", {"nan", "0"}, false, 2.5, 1.0, "\"Gap\" exceeds limits!"},
        TypedCase{"TextReadsAsZero", {"abc", "  -2.5e0xyz"}, true, 0.0, -2.5, nullptr},
        TypedCase{"InfinityFails", {"1", "inf"}, false, 1.0, 1.0, "\"Depth\" exceeds limits!"},
        TypedCase{"CommaIsNoDecimalPoint", {"1,5", "0"}, true, 1.0, 0.0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditPropertyDbl, CancelChangesNothing) {
    ScriptedUI ui;
    // An absent answer stands for Cancel: editValues returns false and the variable is left as it
    // was.
    ui.expectEdit("User Input", {"Length", "0.000"}, std::nullopt);
    double length = 0.0;
    CEditPropertyDbl dialog(ui);
    EXPECT_FALSE(dialog.editValues("User Input", {{"Length", "mm", &length, 3, 0.0, 1.0}}));
    EXPECT_EQ(length, 0.0);
}

TEST(EditPropertyDbl, RowsWithoutLabelAreHiddenAndLabelsAreFormats) {
    ScriptedUI ui;
    // Only the labelled row reaches the script; its label "Share %%" is used as a format, so the
    // script sees "Share %".
    ui.expectEdit("Ratios", {"Share %", "-0.1234567"}, std::vector<std::string>{"0.5"});
    double share = -0.1234567;
    double unused = 7.0;
    CEditPropertyDbl dialog(ui);
    EXPECT_TRUE(dialog.editValues(
        "Ratios", {{"Share %%", "", &share, 6, -1.0, 1.0}, {std::nullopt, "mm", &unused, 3, 0.0, 1.0}}));
    EXPECT_EQ(share, 0.5);
    EXPECT_EQ(unused, 7.0); // outside its limits, but it takes no part
    EXPECT_EQ(dialog.model().rows[0].unit, "");
    EXPECT_TRUE(dialog.model().rows[1].label.empty());
    EXPECT_FALSE(dialog.model().rowShown(1));
}

TEST(EditPropertyDbl, WideLimitsShowLargeValuesInFull) {
    ScriptedUI ui;
    // With limits at the full double range, -1e300 passes the check and is stored as typed.
    ui.expectEdit("Feature Location", {"X", "1234567.8906"}, std::vector<std::string>{"-1e300"});
    double x = 1234567.8906;
    const double highest = std::numeric_limits<double>::max();
    CEditPropertyDbl dialog(ui);
    EXPECT_TRUE(dialog.editValues("Feature Location", {{"X", "mm", &x, 3, -highest, highest}}));
    EXPECT_EQ(x, -1e300);
}

// A length that no number in inches reads back as: a text confirmed as shown keeps it, the same
// number typed anew is converted.
TEST(EditPropertyDbl, UnchangedTextKeepsTheStoredLengthEvenWhereNoNumberWould) {
    // The length is stored in micrometres and shown in inches: 120000.5 / 25400 is shown as
    // 4.724429133858267, and that number times 25400 is not 120000.5, as the assertion checks.
    const double stored = 120000.5;
    ASSERT_NE(4.724429133858267 * 25400.0, stored);
    UnitSystem::instance().setUnit(UnitSystem::Inch);
    ScriptedUI ui;
    // The first answer repeats the shown text, so the stored length is kept exactly; the second
    // adds a trailing zero, a different text for the same number, so it is read and converted.
    ui.expectEdit("Feature Location", {"X", "4.724429133858267"},
                  std::vector<std::string>{"4.724429133858267"})
        .expectEdit("Feature Location", {"X", "4.724429133858267"},
                    std::vector<std::string>{"4.7244291338582670"});
    const double highest = std::numeric_limits<double>::max();
    double x = stored;
    CEditPropertyDbl dialog(ui);
    const DoubleField field{"X", "\"", &x, 3, -highest, highest, Stored::Micrometres};
    EXPECT_TRUE(dialog.editValues("Feature Location", {field}));
    EXPECT_EQ(x, stored);
    EXPECT_TRUE(dialog.editValues("Feature Location", {field}));
    EXPECT_EQ(x, 4.724429133858267 * 25400.0);
    // UnitSystem is one shared instance, so it is put back to millimetres for later tests.
    UnitSystem::instance().setUnit(UnitSystem::Millimetre);
}

// Integer limits 1 to 10: 11 is rejected and the old size kept, 10 is accepted and shown by the
// next call, and "no size" fails the same check.
TEST(EditProperty, PointSizeOutsideItsLimitsKeepsTheOldSize) {
    ScriptedUI ui;
    ui.expectEdit("Point Size Setting", {"Point Size", "2"}, std::vector<std::string>{"11"})
        .expectMessage("\"Point Size\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok)
        .expectEdit("Point Size Setting", {"Point Size", "2"}, std::vector<std::string>{"10"})
        .expectEdit("Point Size Setting", {"Point Size", "10"}, std::vector<std::string>{"no size"})
        .expectMessage("\"Point Size\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    int size = 2;
    CEditProperty dialog(ui);
    EXPECT_FALSE(dialog.editValues("Point Size Setting", {{"Point Size", "pixels", &size, 1, 10}}));
    EXPECT_EQ(size, 2);
    EXPECT_TRUE(dialog.editValues("Point Size Setting", {{"Point Size", "pixels", &size, 1, 10}}));
    EXPECT_EQ(size, 10);
    EXPECT_FALSE(dialog.editValues("Point Size Setting", {{"Point Size", "pixels", &size, 1, 10}}));
    EXPECT_EQ(size, 10);
}

TEST(BooleanProperty, OkStoresTheShownBoxesCancelNothing) {
    ScriptedUI ui;
    // Each entry gives the box states the dialog should show and the answer; the second call shows
    // what the first stored, and its absent answer cancels.
    ui.expectChecks("Algorithm Options", {false, true}, std::vector<bool>{true, false})
        .expectChecks("Algorithm Options", {true, false}, std::nullopt);
    bool useNominal = false;
    bool registerTests = true;
    CBooleanProperty dialog(ui);
    EXPECT_TRUE(dialog.editValues("Algorithm Options", {{"Use Feat Nominal", &useNominal},
                                                        {"Register Feature for Testing", &registerTests}}));
    EXPECT_TRUE(useNominal);
    EXPECT_FALSE(registerTests);
    EXPECT_EQ(dialog.model().rows[1].label, "Register Feature for Testing");
    EXPECT_FALSE(dialog.editValues("Algorithm Options", {{"Use Feat Nominal", &useNominal},
                                                         {"Register Feature for Testing", &registerTests}}));
    EXPECT_TRUE(useNominal);
    EXPECT_FALSE(registerTests);
}

} // namespace
