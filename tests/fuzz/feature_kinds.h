/*
 * An X-macro list of record kinds is expanded twice, into a name table and into a factory, so a
 * name's position and the kind the factory builds for that position stay in step. The factory
 * reduces a selector byte modulo the kind count, so every byte value picks some record kind.
 * Adding a kind to the list updates both at once.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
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
#include "feature/feat_vertex_corner.h"

namespace orbisk_fuzz {

// Every feature record kind with a tagged text of its own, in a fixed order: a seed's first byte names
// its kind by this position.
#define ORBISK_FEATURE_KINDS(X)                                                                              \
    X(Sphere)                                                                                                \
    X(Hole) X(HexHole) X(RoundSlot) X(SquareSlot) X(Cylinder) X(VertexCorner) X(Corner) X(STypeCorner)       \
        X(Edge) X(FixtureEdge) X(EdgeRefPair) X(GapFlush) X(Patch) X(MinRange) X(LineRange)

// Each kind's name is stringized in list order, so "Sphere" sits at position 0.
inline constexpr const char* featureKindNames[] = {
#define ORBISK_NAME(kind) #kind,
    ORBISK_FEATURE_KINDS(ORBISK_NAME)
#undef ORBISK_NAME
};
// Sixteen kinds are listed, so the count is 16.
inline constexpr std::size_t featureKindCount = sizeof featureKindNames / sizeof featureKindNames[0];

inline std::unique_ptr<ZELM::_FeatCommon<double>> newFeatureRecord(std::uint8_t selector) {
    std::size_t index = 0;
// Each expansion compares the selector's remainder with the running index and then increments it.
// Kind i is therefore tested against i, and selector 17 gives 17 % 16 = 1, a Hole.
#define ORBISK_NEW(kind)                                                                                     \
    if (selector % featureKindCount == index++)                                                              \
        return std::make_unique<ZELM::_Feat##kind<double>>();
    ORBISK_FEATURE_KINDS(ORBISK_NEW)
#undef ORBISK_NEW
    return nullptr;
}

} // namespace orbisk_fuzz
