/*
 * Keeps one positive fit threshold per fit kind. Each kind has a process-wide object, made through
 * _createProcessObject into a file-local slot and seeded with a built-in default, and local
 * objects that copy that object's current value when constructed. Every stored value passes one
 * check, which throws EFeatNonPositiveThreshold before anything is written. The OrSystem helpers
 * let a caller pass a non-positive argument to mean the process-wide setting.
 */
#include "fit/feat_threshold.h"

#include "errors/rv_exception.h"

namespace ZELM {

namespace {

const char kNonPositiveThreshold[] = "Threshold value must be greater than zero";

// Written so that NaN fails too.
void checkThreshold(double value) {
    if (!(value > 0.0))
        throw EFeatNonPositiveThreshold(kNonPositiveThreshold);
}

} // namespace

FeatThresholdInterface::~FeatThresholdInterface() = default;

// A plain kind object such as FeatLineFitThreshold, or the base class, reads 0.0 until setValue
// succeeds; only the System and Local constructors store a value.
double FeatThresholdInterface::getValue() const {
    return value_;
}

void FeatThresholdInterface::setValue(double value) {
    storeChecked(value);
}

void FeatThresholdInterface::storeChecked(double value) {
    checkThreshold(value);
    value_ = value;
}

FeatLineFitThreshold::~FeatLineFitThreshold() = default;
FeatPlaneFitThreshold::~FeatPlaneFitThreshold() = default;
FeatHoleFitThreshold::~FeatHoleFitThreshold() = default;
FeatSphereFitThreshold::~FeatSphereFitThreshold() = default;

// For one kind this defines the slot, instance(), the system constructor storing the default, and
// the local constructor; building a local object therefore creates the system object first if
// there is none yet.
#define ZELM_SYSTEM_THRESHOLD(Kind, defaultValue)                                                            \
    namespace {                                                                                              \
    FeatSystem##Kind##FitThreshold* system##Kind##Threshold = nullptr;                                       \
    }                                                                                                        \
    FeatSystem##Kind##FitThreshold* FeatSystem##Kind##FitThreshold::instance() {                             \
        return _createProcessObject(system##Kind##Threshold);                                                \
    }                                                                                                        \
    FeatSystem##Kind##FitThreshold::FeatSystem##Kind##FitThreshold() {                                       \
        storeChecked(defaultValue);                                                                          \
    }                                                                                                        \
    FeatSystem##Kind##FitThreshold::~FeatSystem##Kind##FitThreshold() = default;                             \
    FeatLocal##Kind##FitThreshold::FeatLocal##Kind##FitThreshold() {                                         \
        storeChecked(FeatSystem##Kind##FitThreshold::instance()->getValue());                                \
    }                                                                                                        \
    FeatLocal##Kind##FitThreshold::~FeatLocal##Kind##FitThreshold() = default;

// Defaults in micrometres are 100 for lines and 500 for planes, holes and spheres; each is above
// 0, so no system constructor throws on its default.
ZELM_SYSTEM_THRESHOLD(Line, 100.0)
ZELM_SYSTEM_THRESHOLD(Plane, 500.0)
ZELM_SYSTEM_THRESHOLD(Hole, 500.0)
ZELM_SYSTEM_THRESHOLD(Sphere, 500.0)
#undef ZELM_SYSTEM_THRESHOLD

// Written so that NaN takes the process-wide value too.
double _lineFitThresholdOrSystem(double threshold) {
    // For example, 0.0 or -5.0 returns the system line value (100 unless setValue changed it),
    // while 25.0 returns 25.0.
    return threshold > 0.0 ? threshold : FeatSystemLineFitThreshold::instance()->getValue();
}
double _planeFitThresholdOrSystem(double threshold) {
    return threshold > 0.0 ? threshold : FeatSystemPlaneFitThreshold::instance()->getValue();
}
double _holeFitThresholdOrSystem(double threshold) {
    return threshold > 0.0 ? threshold : FeatSystemHoleFitThreshold::instance()->getValue();
}
double _sphereFitThresholdOrSystem(double threshold) {
    return threshold > 0.0 ? threshold : FeatSystemSphereFitThreshold::instance()->getValue();
}

} // namespace ZELM
