/*
 * Checks the process-wide unit singleton. For each unit it checks the label, the scalar and vector
 * conversions between micrometres and display units, and their round trips. It also checks that
 * setUnit alone leaves the label stale until updateLabel runs. A parameter table covers the three
 * named units plus two out-of-range codes, which are expected to act as micrometres. The fixture
 * puts millimetres back after every test because the singleton outlives it.
 */
#include "app/unit_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using ZELM::MathVector;

// The unit is process-wide: every test sets what it needs and puts millimetres back.
class UnitSystemTest : public ::testing::Test {
protected:
    // setUnit does not refresh the label, so both calls are needed for getLabel to match the
    // chosen unit.
    void select(int unit) {
        UnitSystem::instance().setUnit(unit);
        UnitSystem::instance().updateLabel();
    }
    void TearDown() override { select(UnitSystem::Millimetre); }
};

struct UnitCase {
    const char* name;
    int unit;
    const char* label;
    // Holds what 25400 micrometres, one inch, reads as in this unit; the tolerances below are
    // scaled by it.
    double displayOf25400;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitTable : public UnitSystemTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UnitTable, LabelAndConversionsOfTheUnit) {
    const UnitCase& c = GetParam();
    select(c.unit);
    EXPECT_EQ(UnitSystem::instance().getLabel(), c.label);
    // The tolerance is relative because the expected values run from 1.0 to 25400.
    EXPECT_NEAR(toDisplayUnits(25400.0), c.displayOf25400, 1e-12 * c.displayOf25400);
    EXPECT_NEAR(fromDisplayUnits(c.displayOf25400), 25400.0, 1e-9);
    for (double entered : {0.0, 1.0, -3.5, 12.7, 1e6}) {
        // Round trip through micrometres and back; the allowed error grows with magnitude, so 1e6
        // may be off by about 1e-6.
        EXPECT_NEAR(toDisplayUnits(fromDisplayUnits(entered)), entered, 1e-12 * (1.0 + std::abs(entered)));
    }
    const MathVector v(25400.0, -50800.0, 0.0);
    const MathVector shown = vectorToDisplayUnits(v);
    EXPECT_NEAR(shown.x, c.displayOf25400, 1e-12 * c.displayOf25400);
    EXPECT_NEAR(shown.y, -2.0 * c.displayOf25400, 2e-12 * c.displayOf25400);
    // Zero stays exactly zero whatever the unit's factor is.
    EXPECT_EQ(shown.z, 0.0);
    const MathVector back = vectorFromDisplayUnits(shown);
    EXPECT_NEAR(back.x, v.x, 1e-9);
    EXPECT_NEAR(back.y, v.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Units, UnitTable,
                         ::testing::Values(UnitCase{"Millimetre", 0, "mm", 25.4},
                                           UnitCase{"Inch", 1, "\"", 1.0},
                                           UnitCase{"Micrometre", 2, "microns", 25400.0},
                                           UnitCase{"OutsideTheTable", 7, "microns", 25400.0},
                                           UnitCase{"Negative", -1, "microns", 25400.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnitSystemTest, MicrometresPassUnchanged) {
    select(UnitSystem::Micrometre);
    EXPECT_EQ(toDisplayUnits(0.1), 0.1);
    EXPECT_EQ(fromDisplayUnits(0.1), 0.1);
    const MathVector v(0.1, 0.2, 0.3);
    EXPECT_EQ(vectorToDisplayUnits(v), v);
    EXPECT_EQ(vectorFromDisplayUnits(v), v);
}

// Each conversion is rounded once: by the exact number of micrometres in the unit.
TEST_F(UnitSystemTest, ConversionsGoThroughTheMicrometresOfTheUnit) {
    select(UnitSystem::Millimetre);
    // Exact equality holds only if the conversion multiplies once by the whole number of
    // micrometres in the unit; a fractional factor such as 0.001 could round differently.
    EXPECT_EQ(fromDisplayUnits(0.3), 0.3 * 1000.0);
    EXPECT_EQ(toDisplayUnits(12700.0), 12.7);
    EXPECT_EQ(fromDisplayUnits(12.7), 12700.0);
    EXPECT_EQ(vectorToDisplayUnits(MathVector(12700.0, 100.0, -5.0)), MathVector(12.7, 0.1, -0.005));
    EXPECT_EQ(vectorFromDisplayUnits(MathVector(12.7, 0.1, -0.005)), MathVector(12700.0, 100.0, -5.0));
    select(UnitSystem::Inch);
    EXPECT_EQ(fromDisplayUnits(0.3), 0.3 * 25400.0);
    EXPECT_EQ(toDisplayUnits(12700.0), 0.5);
    // 500 / 25400 pins the inch conversion to one division by 25400, not a multiplication by its
    // reciprocal.
    EXPECT_EQ(toDisplayUnits(500.0), 500.0 / 25400.0);
}

TEST_F(UnitSystemTest, SettingTheUnitKeepsTheLabelUntilUpdated) {
    select(UnitSystem::Millimetre);
    UnitSystem::instance().setUnit(UnitSystem::Inch);
    EXPECT_EQ(UnitSystem::instance().getLabel(), "mm");
    EXPECT_EQ(UnitSystem::instance().getUnit(), UnitSystem::Inch);
    // Conversions follow the new unit at once; only the label lags behind.
    EXPECT_NEAR(toDisplayUnits(25400.0), 1.0, 1e-12);
    UnitSystem::instance().updateLabel();
    EXPECT_EQ(UnitSystem::instance().getLabel(), "\"");
}

TEST_F(UnitSystemTest, InstanceIsOneObject) {
    EXPECT_EQ(&UnitSystem::instance(), &UnitSystem::instance());
}

} // namespace
