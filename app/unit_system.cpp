#include "app/unit_system.h"

#include <cstdio>

namespace {

struct UnitEntry {
    const char* label;
    double factor; // from micrometres
};

// Index 2 is also the entry of every index outside the table.
constexpr UnitEntry kUnits[] = {
    {"mm", 0.001},
    {"\"", 0.00003937007874015748},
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
    return micrometres * entryOf(unit_).factor;
}

double UnitSystem::fromDisplayUnits(double value) const {
    return value / entryOf(unit_).factor;
}

double toDisplayUnits(double micrometres) {
    return UnitSystem::instance().toDisplayUnits(micrometres);
}

double fromDisplayUnits(double value) {
    return UnitSystem::instance().fromDisplayUnits(value);
}

ZELM::MathVector vectorToDisplayUnits(const ZELM::MathVector& micrometres) {
    return micrometres * entryOf(UnitSystem::instance().getUnit()).factor;
}

ZELM::MathVector vectorFromDisplayUnits(const ZELM::MathVector& value) {
    return value / entryOf(UnitSystem::instance().getUnit()).factor;
}
