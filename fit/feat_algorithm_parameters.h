/*
 * Keeps the feature extractions' tuning values in one process-wide record whose members, getters,
 * name constants and checked setters all expand from two X-macro tables. The first table gives
 * every parameter's type, name and default, and expands into a getter, a member initialised to the
 * default and a name constant for each. The second table names the settable subset with its check,
 * exception class and message, and expands into setter declarations here and definitions in the
 * source file. Callers reach the record through instance(), which creates it on first use; a
 * setter whose check fails throws and leaves the stored value as it was.
 */
#pragma once

#include "fit/bad_allocation.h"

namespace ZELM {

// The 26 parameters in their order: type, name, default. Lengths in micrometres, angles in radians.
#define ZELM_FEAT_ALGORITHM_PARAMETERS(X)                                                                    \
    X(int, MaxCornerFitIterations, 10)                                                                       \
    X(double, CornerCenterConvergeTol, 150.0)                                                                \
    X(double, CornerRefPatchRadius, 5000.0)                                                                  \
    X(double, CornerRefPatchBackupDistance, 5000.0)                                                          \
    X(int, MaxCylinderFitIterations, 10)                                                                     \
    X(double, CylinderCenterConvergeTol, 150.0)                                                              \
    X(int, MaxEdgeFitIterations, 10)                                                                         \
    X(double, EdgeCenterConvergeTol, 150.0)                                                                  \
    X(double, EdgeRefPatchRadius, 5000.0)                                                                    \
    X(double, EdgeRefPatchBackupDistance, 5000.0)                                                            \
    X(int, MaxGapFlushFitIterations, 10)                                                                     \
    X(double, GapFlushCenterConvergeTol, 150.0)                                                              \
    X(double, GapFlushRefPatchRadius, 3500.0)                                                                \
    X(double, GapFlushRefPatchBackupDistance, 5000.0)                                                        \
    X(double, GapFlushMinVertexAngle, kDefaultGapFlushMinVertexAngle)                                        \
    X(double, GapFlushMaxVertexProbingDistance, 2000.0)                                                      \
    X(int, MaxHoleFitIterations, 10)                                                                         \
    X(double, HoleCenterConvergeTol, 5.0)                                                                    \
    X(double, HoleRingBandInnerRadiusRatio, 1.2)                                                             \
    X(double, HoleRingBandSize, 5000.0)                                                                      \
    X(int, MaxRoundSlotFitIterations, 10)                                                                    \
    X(double, RoundSlotCenterConvergeTol, 10.0)                                                              \
    X(int, MaxSquareSlotFitIterations, 10)                                                                   \
    X(double, SquareSlotCenterConvergeTol, 10.0)                                                             \
    X(int, MaxSphereFitIterations, 10)                                                                       \
    X(double, SphereCenterConvergeTol, 5.0)

// The nine parameters that can be set: type, name, check, exception class, description.
// Every check is written so that NaN fails it.
#define ZELM_FEAT_ALGORITHM_SETTERS(X)                                                                       \
    X(double, EdgeRefPatchRadius, isPositive, EFeatNonPositiveRefPatchRadius,                                \
      "Edge-fit reference patch radius value must be greater than zero")                                     \
    X(double, EdgeRefPatchBackupDistance, isPositive, EFeatNonPositiveRefPatchBackupDistance,                \
      "Edge-fit reference patch backup distance value must be greater than zero")                            \
    X(double, GapFlushRefPatchRadius, isPositive, EFeatNonPositiveRefPatchRadius,                            \
      "GapFlush-fit reference patch radius value must be greater than zero")                                 \
    X(double, GapFlushRefPatchBackupDistance, isPositive, EFeatNonPositiveRefPatchBackupDistance,            \
      "GapFlush-fit reference patch backup distance value must be greater than zero")                        \
    X(double, GapFlushMinVertexAngle, isVertexAngle, EFeatMinVertexAngleOutOfRange,                          \
      "GapFlush min vertex angle must be between 0 and PI/2")                                                \
    X(int, MaxHoleFitIterations, isPositive, EFeatNonPositiveIterations,                                     \
      "Hole-fit iteration value must be greater than zero")                                                  \
    X(double, HoleCenterConvergeTol, isPositive, EFeatNonPositiveConvergeTol,                                \
      "Hole-fit convergence tolerance value must be greater than zero")                                      \
    X(double, HoleRingBandInnerRadiusRatio, isAtLeastOne, EFeatInvalidRingBandInnerRadiusRatio,              \
      "Hole-fit ring-band inner radius ratio value must be >= 1.0")                                          \
    X(double, HoleRingBandSize, isPositive, EFeatNonPositiveBandSize,                                        \
      "Hole-fit ring-band size value must be greater than zero")

// pi / 3, fixed before the record can exist.
extern const double kDefaultGapFlushMinVertexAngle;

// Names of the record and its parameters; nothing reads or writes parameters under them.
extern const char kFeatAlgorithmParametersName[];
// Each entry declares a name constant such as kHoleRingBandSizeName; the source file expands the
// same table to define each one as the string of its parameter's name, so both lists stay in step
// with the table.
#define ZELM_DECLARE_PARAMETER_NAME(type, name, defaultValue) extern const char k##name##Name[];
ZELM_FEAT_ALGORITHM_PARAMETERS(ZELM_DECLARE_PARAMETER_NAME)
#undef ZELM_DECLARE_PARAMETER_NAME

// The one record of iteration limits, tolerances and patch and band sizes of the extractions.
// Created with its defaults on first use and never freed; nothing stores it.
class FeatAlgorithmParameters {
public:
    // Returns the record, allocating it with its defaults on the first call; once that succeeds,
    // every later call returns the same pointer, while a failed allocation throws BadAllocation.
    static FeatAlgorithmParameters* instance();

// One inline getter per table entry, named get followed by the parameter name and returning the
// stored member: getHoleRingBandSize() gives 5000.0 until setHoleRingBandSize changes it.
#define ZELM_DECLARE_GETTER(type, name, defaultValue)                                                        \
    type get##name() const {                                                                                 \
        return name##_;                                                                                      \
    }
    // Expanding here puts all 26 getters in the public section; a parameter added to the first
    // table gets its getter, member and name constant with no other edit, but a setter only
    // through the second table.
    ZELM_FEAT_ALGORITHM_PARAMETERS(ZELM_DECLARE_GETTER)
#undef ZELM_DECLARE_GETTER

    // Each setter checks first and keeps the old value when the check fails.
#define ZELM_DECLARE_SETTER(type, name, check, exception, description) void set##name(type value);
    ZELM_FEAT_ALGORITHM_SETTERS(ZELM_DECLARE_SETTER)
#undef ZELM_DECLARE_SETTER

private:
    // Befriending the creation template lets it call the private constructor, so callers go
    // through instance() rather than constructing a record of their own.
    template <class T> friend T* _createProcessObject(T*& slot);
    // Defaulted, so each member takes the default written in the first table;
    // GapFlushMinVertexAngle reads kDefaultGapFlushMinVertexAngle at that point.
    FeatAlgorithmParameters() = default;

// Each table entry becomes a member named after the parameter with a trailing underscore, declared
// in table order; the setter definitions assign to these names, so every name in the second table
// must also appear in the first with the same type.
#define ZELM_DECLARE_MEMBER(type, name, defaultValue) type name##_ = defaultValue;
    ZELM_FEAT_ALGORITHM_PARAMETERS(ZELM_DECLARE_MEMBER)
#undef ZELM_DECLARE_MEMBER
};

} // namespace ZELM
