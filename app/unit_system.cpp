#include "app/unit_system.h"

#include <cstdio>

namespace {

// The factor from micrometres is 1 / micrometres; dividing and multiplying by the exact whole number
// rounds each conversion once, so 12700 um shows as the double nearest 12.7 mm and 12.7 mm reads
// back as 12700 um, which the factors 0.001 and 1 / 25400, themselves rounded, miss.
struct UnitEntry {
    const char* label;
    double micrometres; // in one unit
};

// Index 2 is also the entry of every index outside the table.
constexpr UnitEntry kUnits[] = {
    {"mm", 1000.0},
    {"\"", 25400.0},
    {"microns", 1.0},
};

const UnitEntry& entryOf(int unit) {
    if (unit == UnitSystem::Millimetre || unit == UnitSystem::Inch) {
        return kUnits[unit];
    }
    return kUnits[UnitSystem::Micrometre];
}

} // namespace

UnitSystem& UnitSystem::instance() {
    static UnitSystem* const system = new UnitSystem();
    return *system;
}

void UnitSystem::updateLabel() {
    char text[16];
    std::snprintf(text, sizeof text, "%s", entryOf(unit_).label);
    label_ = text;
}

double UnitSystem::toDisplayUnits(double micrometres) const {
    return micrometres / entryOf(unit_).micrometres;
}

double UnitSystem::fromDisplayUnits(double value) const {
    return value * entryOf(unit_).micrometres;
}

double toDisplayUnits(double micrometres) {
    return UnitSystem::instance().toDisplayUnits(micrometres);
}

double fromDisplayUnits(double value) {
    return UnitSystem::instance().fromDisplayUnits(value);
}

ZELM::MathVector vectorToDisplayUnits(const ZELM::MathVector& micrometres) {
    return micrometres / entryOf(UnitSystem::instance().getUnit()).micrometres;
}

ZELM::MathVector vectorFromDisplayUnits(const ZELM::MathVector& value) {
    return value * entryOf(UnitSystem::instance().getUnit()).micrometres;
}
