#pragma once

#include <string>

#include "core/math_vector.h"

// The process-wide display unit. Lengths inside the system are micrometres; only what the user sees
// and types is in the display unit.
class UnitSystem {
public:
    static constexpr int Millimetre = 0;
    static constexpr int Inch = 1;
    static constexpr int Micrometre = 2; // every other index behaves as this one

    // Created on first use (unit 0, empty label) and never freed.
    static UnitSystem& instance();

    int getUnit() const { return unit_; }
    // The label stays as it is until updateLabel.
    void setUnit(int unit) { unit_ = unit; }
    void updateLabel();
    std::string getLabel() const { return label_; }

    double toDisplayUnits(double micrometres) const;
    double fromDisplayUnits(double value) const;

private:
    UnitSystem() = default;
    UnitSystem(const UnitSystem&) = delete;
    UnitSystem& operator=(const UnitSystem&) = delete;

    std::string label_;
    int unit_ = Millimetre;
};

double toDisplayUnits(double micrometres);
double fromDisplayUnits(double value);
ZELM::MathVector vectorToDisplayUnits(const ZELM::MathVector& micrometres);
ZELM::MathVector vectorFromDisplayUnits(const ZELM::MathVector& value);
