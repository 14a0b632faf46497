/*
 * Defines the name strings, the lazily created parameter record and its nine checked setters, all
 * expanded from the tables in the header.
 */
#include "fit/feat_algorithm_parameters.h"

#include <numbers>

#include "errors/rv_exception.h"

namespace ZELM {

const double kDefaultGapFlushMinVertexAngle = std::numbers::pi / 3.0;

const char kFeatAlgorithmParametersName[] = "FeatAlgorithmParameters";
// Stringising the name makes, for example, kHoleRingBandSizeName hold the text HoleRingBandSize.
#define ZELM_DEFINE_PARAMETER_NAME(type, name, defaultValue) const char k##name##Name[] = #name;
ZELM_FEAT_ALGORITHM_PARAMETERS(ZELM_DEFINE_PARAMETER_NAME)
#undef ZELM_DEFINE_PARAMETER_NAME

namespace {

// Null until the first successful instance() call.
FeatAlgorithmParameters* theParameters = nullptr;

// Comparisons stand so that NaN fails every check.
bool isPositive(double value) {
    // Also serves the int iteration count, which converts to double: 0 fails, 1 passes.
    return value > 0.0;
}
bool isAtLeastOne(double value) {
    return value >= 1.0;
}
bool isVertexAngle(double value) {
    // Both bounds are inclusive, so 0 and pi / 2 themselves are accepted.
    return value >= 0.0 && value <= std::numbers::pi / 2.0;
}

} // namespace

FeatAlgorithmParameters* FeatAlgorithmParameters::instance() {
    return _createProcessObject(theParameters);
}

#define ZELM_DEFINE_SETTER(type, name, check, exception, description)                                        \
    void FeatAlgorithmParameters::set##name(type value) {                                                    \
        if (!check(value))                                                                                   \
            throw exception(description);                                                                    \
        name##_ = value;                                                                                     \
    }
ZELM_FEAT_ALGORITHM_SETTERS(ZELM_DEFINE_SETTER)
#undef ZELM_DEFINE_SETTER

} // namespace ZELM
