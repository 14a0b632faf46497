// The shell walks for any machine: the lanes one element after the other.

#include <cstddef>
#include <cstdint>

#include "fit/sphere_shell_lane_vectors.h"
#include "fit/sphere_shell_lanes.h"

namespace ZELM {

namespace {

// The points of a group, one lane after the other.
struct PointGroup {
    ShellLaneInts active;
    const unsigned char* at[kShellLanes];
    ShellLanes x, y, z;
    ShellLaneWords tag;
};

inline __attribute__((always_inline)) void load(void* to, const unsigned char* from) {
    __builtin_memcpy(to, from, 8);
}

inline __attribute__((always_inline)) PointGroup loadGroup(const ShellLanePoints& points, std::size_t first) {
    const std::size_t remaining = points.count - first;
    const int count = remaining < std::size_t(kShellLanes) ? int(remaining) : kShellLanes;
    PointGroup g{};
    const ShellLaneInts lane{0, 1, 2, 3, 4, 5, 6, 7};
    g.active = lane < count;
    for (int i = 0; i < count; ++i) {
        __builtin_memcpy(&g.at[i],
                         static_cast<const unsigned char*>(points.points) + (first + i) * sizeof(void*),
                         sizeof(void*));
        const unsigned char* coordinates = g.at[i] + points.coordinates;
        load(&g.x[i], coordinates);
        load(&g.y[i], coordinates + 8);
        load(&g.z[i], coordinates + 16);
        load(&g.tag[i], g.at[i] + points.tag);
    }
    return g;
}

inline __attribute__((always_inline)) void storeTags(const ShellLanePoints& points, const PointGroup& g,
                                                     ShellLaneWords tags, ShellLaneInts write) {
    for (int i = 0; i < kShellLanes; ++i)
        if (write[i])
            __builtin_memcpy(const_cast<unsigned char*>(g.at[i]) + points.tag, &tags[i], 8);
}

inline __attribute__((always_inline)) void storeActiveTags(const ShellLanePoints& points, const PointGroup& g,
                                                           ShellLaneWords tags) {
    storeTags(points, g, tags, g.active);
}

inline __attribute__((always_inline)) ShellLanes sqrtLanes(ShellLanes values) {
    ShellLanes roots;
    for (int lane = 0; lane < kShellLanes; ++lane)
        roots[lane] = __builtin_sqrt(values[lane]);
    return roots;
}

} // namespace

#include "fit/sphere_shell_lane_walks.inc"

const ShellLaneWalks kPortableShellLaneWalks{sumLine, labelLine, measureLine};

} // namespace ZELM
