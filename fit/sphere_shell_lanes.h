#pragma once

#include <cstddef>
#include <cstdint>

// The walks of the robust sphere fit over one scan line, taken across the points: point i of a line goes
// to lane i mod kShellLanes, each lane keeps its own sums, and the lanes are combined in one fixed order
// at the end of the line. Every instruction set runs the same lanes in the same order (AVX-512, else
// AVX2). A machine with neither walks point by point instead: taken lane by lane its walks would cost twice
// the time or more. About the same sphere, levels, residuals, counts and extremes are those of a walk point
// by point; only the order of the floating-point sums differs, so the fits of the two kinds of machine agree
// to the last few digits.
//
// This header is shared with sources built for other instruction sets, so it declares plain data only.

namespace ZELM {

inline constexpr int kShellLanes = 8;

// The points of a line: the point pointers and where each point holds its coordinates (three doubles in
// a row) and its tag (the float residual in the low half, the int level in the high half of a
// little-endian 64-bit word), as byte offsets from the pointer.
struct ShellLanePoints {
    const void* points; // the first of `count` point pointers
    std::size_t count;
    std::ptrdiff_t coordinates;
    std::ptrdiff_t tag;
};

// Sums of the algebraic sphere over a line, about a reference point, as SphereFitSums takes them.
struct ShellLineSums {
    std::uint64_t n;
    double x, y, z, xx, xy, xz, yy, yz, zz, sx, sy, sz, s;
};

// Residual statistics of a line: over the selected points with |residual| <= band, and the smallest
// selected |residual| beyond the threshold.
struct ShellLineStatistics {
    std::uint64_t count;
    double sum, sumAbs, sumSquares;
    double minDistance, maxDistance, maxAbs, smallestBeyond;
};

// The points a sum walk takes: every point; those with level >= minLevel, whose residual becomes +0;
// those with level >= minLevel and |residual| <= band.
enum class ShellSumSelection { Every, ZeroingResiduals, WithinBand };

struct ShellSumWalk {
    ShellSumSelection selection;
    int minLevel;
    double band;
    double reference[3];
};

// The shell of the last sphere: labels 100 within [inner, outer] of the centre (beyond inner, not
// beyond outer), 1 inside inner, 0 beyond outer; negative levels are kept. The measuring walk then
// writes the residual radius - distance of every point with the new level >= minLevel and gathers the
// statistics over |residual| <= band and the sums about the centre over |residual| <= threshold.
struct ShellMeasure {
    double centre[3];
    double radius, band, threshold, inner, outer;
    int minLevel;
};

// The points the converged sphere was fitted to: level >= minLevel and |residual| <= band. The keeping walk
// writes each one's float(|radius - distance|) in line order (it may write up to kShellLanes values past
// the last: the room must hold points.count + kShellLanes) and gives their count and their largest
// |coordinate|, taken point by point as the larger of |x|, |y|, |z| in that order (the first of equals)
// and over the points with `>` from 0.
struct ShellKeep {
    double centre[3];
    double radius, band;
    int minLevel;
};

struct ShellLineKept {
    std::size_t count;
    double largestCoordinate;
};

struct ShellLaneWalks {
    void (*sumLine)(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& sums);
    void (*labelLine)(const ShellLanePoints& points, const ShellMeasure& shell);
    void (*measureLine)(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                        ShellLineStatistics& statistics);
    void (*keepLine)(const ShellLanePoints& points, const ShellKeep& keep, float* residuals,
                     ShellLineKept& kept);
};

// The walks of this machine: the widest instruction set it has.
const ShellLaneWalks& shellLaneWalks();

// Test hook: shellLaneWalks() gives these walks (the machine's again with null). The walks of an
// instruction set the machine lacks must not be given.
void forceShellLaneWalks(const ShellLaneWalks* walks);

// One set of lane walks per instruction set; each is defined in a source built for it. The sequential
// walks take every point of a line in order, in one lane.
extern const ShellLaneWalks kPortableShellLaneWalks;
extern const ShellLaneWalks kAvx512ShellLaneWalks;
extern const ShellLaneWalks kAvx2ShellLaneWalks;
extern const ShellLaneWalks kSequentialShellWalks;

} // namespace ZELM
