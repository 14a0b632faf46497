// The robust plane fit against a plain step-by-step version of its algorithm, one walk per step, bit for
// bit: planes, statistics, residuals, levels and failures.
#include "fit/robust_plane_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_plane_box_vol.h"
#include "core/scan_frame.h"
#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/moment_sums.h"
#include "fit/noise_band_cut.h"
#include "fit/plane_fit_by_blocks.h"
#include "fit/plane_normal.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitSet;
using ZELM::fit_shapes::Noise;
using ZELM::fit_shapes::ScanLines;

namespace {

const MathVector kFarPoint(20000.0, -15000.0, 300000.0);
constexpr int kMinLevel = 100;

// ---- the algorithm step by step

// The least-squares plane of the points with level >= minLevel and |residual| < t; false with fewer than 3.
bool planeStep(const _ScanSet<double>& set, double t, _GeoPlane<double>& plane, int minLevel = kMinLevel) {
    _MomentSums sums;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::fabs(double(point.residual)) < t)
            sums.add(point.getPoint().x(), point.getPoint().y(), point.getPoint().z());
    });
    if (sums.n < 3)
        return false;
    const _CentredMoments m = _centre(sums);
    MathVector normal;
    _solvePlaneNormal(m.mxx, m.myy, m.mzz, m.mxy, m.mxz, m.myz, normal);
    plane.setNormal(normal);
    plane.setPoint(_GeoPoint<double>(m.cx, m.cy, m.cz));
    return true;
}

// Every selected point's residual is its distance from its projection on the plane, in single precision;
// those within the limit fill the statistics. The one-sigma error, -1 with fewer than two.
double residualStep(const _ScanSet<double>& set, double limit, const _GeoPlane<double>& plane,
                    MathStat<double>& stat, int minLevel = kMinLevel, int* count = nullptr) {
    unsigned n = 0;
    double sum = 0.0, squares = 0.0, smallest = 0.0, largest = 0.0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        point.residual = float(_distance(point.getPoint(), _project(point.getPoint(), plane)));
        const double r = point.residual;
        if (r > limit)
            return;
        smallest = n == 0 ? r : std::min(smallest, r);
        largest = n == 0 ? r : std::max(largest, r);
        sum += r;
        squares += r * r;
        ++n;
    });
    if (count != nullptr)
        *count = int(n);
    if (n < 2)
        return -1.0;
    const double mean = sum / n;
    const double sigma = _oneSigmaError(squares, n, mean);
    _fillFitStat(stat, n, 0.0, largest, smallest, mean, sigma, largest);
    return sigma;
}

void setAside(const _ScanSet<double>& set, float limit) {
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= kMinLevel && point.residual > limit)
            point.level = kMinLevel - 1;
    });
}

void restoreLevels(const _ScanSet<double>& set) {
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= kMinLevel - 1)
            point.level = kMinLevel;
    });
}

// The kept points (within 3 t) show their noise; strays beyond its band are set aside and the plane and
// statistics made once more.
void closeStep(const _ScanSet<double>& set, double t, _GeoPlane<double>& plane, MathStat<double>& stat) {
    _NoiseBandCut band;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kMinLevel && point.residual <= float(3.0 * t))
            band.take(point.residual, point.getPoint().getCoordinates());
    });
    const float cutoff = band.cutoff();
    if (!(cutoff < float(3.0 * t)))
        return;
    setAside(set, cutoff);
    planeStep(set, t, plane);
    residualStep(set, 3.0 * t, plane, stat);
}

// Up to 5 planes, each after the points beyond 1.5 sigma of the one before were set aside (a plane of
// fewer than 3 points doubles t instead), until 3 sigma lies within t; then the closing step.
bool fitStepByStep(const _ScanSet<double>& set, double threshold, _OutlierLevels outliers,
                   _GeoPlane<double>& plane, MathStat<double>& stat) {
    double t = _planeFitThresholdOrSystem(threshold);
    for (int iteration = 0; iteration < 5; ++iteration) {
        if (!planeStep(set, t, plane)) {
            t *= 2.0;
            continue;
        }
        const double sigma = residualStep(set, 3.0 * t, plane, stat);
        if (sigma >= 0.0 && 3.0 * sigma <= t) {
            closeStep(set, t, plane, stat);
            if (outliers == _OutlierLevels::Restore)
                restoreLevels(set);
            return true;
        }
        setAside(set, float(1.5 * sigma));
    }
    return false;
}

// ---- the cases

struct Outcome {
    bool found = false;
    MathVector normal;
    MathVector point;
    unsigned sampleSize = 0;
    double mean = 0.0, sigma = 0.0, largest = 0.0;
    std::vector<int> levels;
    std::vector<float> residuals;
};

Outcome outcomeOf(bool found, const _GeoPlane<double>& plane, const MathStat<double>& stat,
                  const _ScanSet<double>& set) {
    return {found,
            plane.getNormal(),
            plane.getPoint().getCoordinates(),
            stat.getSampleSize(),
            stat.getAverageError(),
            stat.getOneSigmaError(),
            stat.getMaxError(),
            fit_shapes::levelsOf(set),
            fit_shapes::residualsOf(set)};
}

// Every figure the fit gives, to the last bit.
void expectSameOutcome(const Outcome& fast, const Outcome& plain) {
    EXPECT_EQ(fast.found, plain.found);
    EXPECT_EQ(fast.normal, plain.normal);
    EXPECT_EQ(fast.point, plain.point);
    EXPECT_EQ(fast.sampleSize, plain.sampleSize);
    EXPECT_EQ(fast.mean, plain.mean);
    EXPECT_EQ(fast.sigma, plain.sigma);
    EXPECT_EQ(fast.largest, plain.largest);
    EXPECT_EQ(fast.levels, plain.levels);
    EXPECT_EQ(fast.residuals, plain.residuals);
}

enum class Data {
    Patch,                 // the noisy patch as drawn
    ResidualsBeyondFirstT, // every residual left at 700 um: the first plane has no point within t
    TwoSheets,             // two sheets 6 mm apart: no plane within t of either
    PointsBelowTheMinimum, // every 9th point below the minimum level, its residual 150 um from an earlier fit
};

struct WalkCase {
    const char* name;
    Noise noise;
    Data data;
    _OutlierLevels outliers;
    bool firstStepOnCallersWalk;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

ScanLines scanOf(const WalkCase& c) {
    if (c.data == Data::TwoSheets) {
        ScanLines scan;
        for (int i = 0; i < 9; ++i) {
            std::vector<MathVector> line;
            for (int j = 0; j < 100; ++j)
                line.push_back(kFarPoint +
                               fit_shapes::tilt(MathVector(i * 600.0, j * 60.0, (i % 2) * 6000.0)));
            scan.lines.push_back(line);
        }
        return scan;
    }
    ScanLines scan = fit_shapes::planePatch(kFarPoint, 40, 200, 60.0, c.noise);
    return scan;
}

// The levels and residuals the case's points hold before the fit.
void prepare(const WalkCase& c, const _ScanSet<double>& set) {
    int i = 0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (c.data == Data::ResidualsBeyondFirstT)
            point.residual = 700.0f;
        if (c.data == Data::PointsBelowTheMinimum && i++ % 9 == 0) {
            point.level = kMinLevel - 2;
            point.residual = 150.0f;
        }
    });
}

Outcome fitAsTheCodeDoes(const WalkCase& c) {
    const auto set = makeFitSet(scanOf(c));
    prepare(c, *set);
    _GeoPlane<double> plane;
    MathStat<double> stat;
    std::optional<_PlaneStepSums> first;
    if (c.firstStepOnCallersWalk) {
        first.emplace(kMinLevel, _planeFitThresholdOrSystem(500.0));
        _forEachFitPoint(*set, [&](const _FeatScanPoint<double>& point) { first->take(point); });
    }
    bool found = true;
    try {
        _robustFitPlane(*set, plane, stat, kMinLevel, 500.0, first ? &*first : nullptr, c.outliers);
    } catch (const EFeatExceededFitThreshold&) {
        found = false;
    }
    return outcomeOf(found, plane, stat, *set);
}

Outcome fitAsTheRuleSays(const WalkCase& c) {
    const auto set = makeFitSet(scanOf(c));
    prepare(c, *set);
    _GeoPlane<double> plane;
    MathStat<double> stat;
    const bool found = fitStepByStep(*set, 500.0, c.outliers, plane, stat);
    return outcomeOf(found, plane, stat, *set);
}

// Strays near the surface (0.1 to 0.4 mm off) are within 3 t and cut by the closing step; outliers 1 to
// 1.4 mm off raise the first sigma beyond t / 3 and take further planes.
const Noise kStrays{10.0, 0.02, 100.0, 400.0, 5};
const WalkCase kWalkCases[] = {
    {"Exact", {}, Data::Patch, _OutlierLevels::Restore, false},
    {"NoiseOnly", {10.0, 0.0, 0, 0, 3}, Data::Patch, _OutlierLevels::Restore, false},
    {"NearSurfaceStrays", kStrays, Data::Patch, _OutlierLevels::Restore, false},
    {"NearSurfaceStraysLeftAside", kStrays, Data::Patch, _OutlierLevels::Leave, false},
    {"NearSurfaceStraysFirstStepOnCallersWalk", kStrays, Data::Patch, _OutlierLevels::Restore, true},
    {"OutliersTakeFurtherPlanes",
     {10.0, 0.05, 1000.0, 1400.0, 4},
     Data::Patch,
     _OutlierLevels::Restore,
     false},
    {"FirstPlaneWithoutPoints",
     {10.0, 0.0, 0, 0, 6},
     Data::ResidualsBeyondFirstT,
     _OutlierLevels::Restore,
     false},
    {"NoPlane", {}, Data::TwoSheets, _OutlierLevels::Restore, false},
    {"NearSurfaceStraysBesidePointsBelowTheMinimum", kStrays, Data::PointsBelowTheMinimum,
     _OutlierLevels::Restore, false},
};

class RobustPlaneFitWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RobustPlaneFitWalks, GiveTheStepByStepFitBitForBit) {
    const Outcome fast = fitAsTheCodeDoes(GetParam());
    const Outcome plain = fitAsTheRuleSays(GetParam());
    expectSameOutcome(fast, plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustPlaneFitWalks, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- by blocks, step by step

constexpr int kBlockLevel = 100;

// Copies of the block's points at the block level: of each line of the block's row, the third of the line
// of the block's column.
std::unique_ptr<_ScanSet<double>> blockCopy(const std::vector<const _ScanLine<double>*>& lines, int block,
                                            int linesPerRow) {
    std::vector<std::vector<MathVector>> copies;
    for (int l = (block / 3) * linesPerRow; l < (block / 3 + 1) * linesPerRow; ++l) {
        const _ScanLine<double>* line = lines[std::size_t(l)];
        if (line == nullptr)
            continue;
        const std::size_t third = line->points.size() / 3;
        std::vector<MathVector> copy;
        for (std::size_t p = std::size_t(block % 3) * third; p < std::size_t(block % 3 + 1) * third; ++p)
            copy.push_back(line->points[p]->getPoint().getCoordinates());
        copies.push_back(copy);
    }
    return makeFitSet(copies, kBlockLevel);
}

unsigned labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band) {
    unsigned inside = 0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level < 1)
            return;
        point.level = band.isInside(point.getPoint()) ? kBlockLevel : 1;
        inside += unsigned(point.level == kBlockLevel);
    });
    return inside;
}

// Blocks of a third of the lines' points in 2 or 3 rows of lines; the block of smallest sigma among those
// fitted with sigma > 0 and at least half the mean count is widened into a band by 1.5 until it holds as many
// points as the block, at most 10 times; the band's plane, its residuals within 2 h, the closing step on
// them; every selected point at the caller's level at the end.
void byBlocksStepByStep(const _ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat) {
    const double h = FeatSystemPlaneFitThreshold::instance()->getValue();
    std::vector<const _ScanLine<double>*> lines;
    for (const _ScanFrame<double>* frame : set.surfaces[0]->frames)
        lines.push_back(frame->hasScanLine() ? frame->getScanLine() : nullptr);
    const int frames = int(lines.size());
    const int rows = frames / 3 == 2 ? 2 : 3;
    struct Block {
        _GeoPlane<double> plane;
        double sigma = 0.0;
        int count = 0;
        bool fitted = false;
    };
    std::vector<Block> blocks(std::size_t(rows * 3));
    int fitted = 0, total = 0;
    for (int b = 0; b < rows * 3; ++b) {
        const auto copy = blockCopy(lines, b, frames / rows);
        Block& block = blocks[std::size_t(b)];
        block.fitted = planeStep(*copy, h, block.plane);
        if (block.fitted) {
            block.sigma = residualStep(*copy, 2.0 * h, block.plane, stat, 1, &block.count);
            ++fitted;
            total += block.count;
        }
    }
    int best = -1;
    for (int b = 0; b < rows * 3; ++b) {
        const Block& block = blocks[std::size_t(b)];
        if (block.fitted && block.sigma > 0.0 && block.count >= (total / fitted) / 2 &&
            (best < 0 || block.sigma < blocks[std::size_t(best)].sigma))
            best = b;
    }
    ASSERT_GE(best, 0);
    Block& block = blocks[std::size_t(best)];
    double halfWidth = 0.5 * block.sigma;
    _GeoPlaneBoxVol<double> band(block.plane, halfWidth);
    int inside = int(labelBand(set, band));
    for (int widening = 0; inside < block.count && widening < 10; ++widening) {
        halfWidth *= 1.5;
        band.setBandSize(halfWidth);
        inside = int(labelBand(set, band));
    }
    planeStep(set, double(float(h)), block.plane, kBlockLevel);
    residualStep(set, 2.0 * h, block.plane, stat, 1);
    _NoiseBandCut noise;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kBlockLevel && point.residual <= float(2.0 * h))
            noise.take(point.residual, point.getPoint().getCoordinates());
    });
    const float cutoff = noise.cutoff();
    if (cutoff < float(2.0 * h)) {
        _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
            if (point.level >= kBlockLevel && point.residual > cutoff)
                point.level = 1;
        });
        planeStep(set, double(float(h)), block.plane, kBlockLevel);
        residualStep(set, 2.0 * h, block.plane, stat, 1);
    }
    plane = block.plane;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= 1)
            point.level = kMinLevel;
    });
}

struct BlocksCase {
    const char* name;
    int lines;
    Noise noise;
};

void PrintTo(const BlocksCase& c, std::ostream* os) {
    *os << c.name;
}

// Lines of 120 points whose last third is a second surface 4 mm above; 2 or 3 rows of blocks, with and
// without strays. (The band holds about the points nearest the block's plane, whose noise never reaches five
// times its own scale, so the closing step cuts nothing here.)
const BlocksCase kBlocksCases[] = {
    {"TwoRowsNoisy", 7, {10.0, 0.0, 0, 0, 9}},
    {"ThreeRowsWithStrays", 12, {10.0, 0.03, 100.0, 400.0, 10}},
    {"ThreeRowsExact", 9, {}},
};

class PlaneFitByBlocksWalks : public ::testing::TestWithParam<BlocksCase> {};

TEST_P(PlaneFitByBlocksWalks, GiveTheStepByStepFitBitForBit) {
    const BlocksCase& c = GetParam();
    ScanLines scan = fit_shapes::planePatch(kFarPoint, c.lines, 120, 60.0, c.noise);
    const MathVector normal = fit_shapes::tilt(MathVector(0.0, 0.0, 1.0));
    for (auto& line : scan.lines)
        for (std::size_t j = 80; j < line.size(); ++j)
            line[j] = line[j] + (j % 2 == 0 ? 4040.0 : 3960.0) * normal;
    const auto fast = makeFitSet(scan);
    const auto plain = makeFitSet(scan);
    _GeoPlane<double> fastPlane, plainPlane;
    MathStat<double> fastStat, plainStat;
    _robustFitPlaneByBlocks(*fast, fastPlane, fastStat, kMinLevel);
    byBlocksStepByStep(*plain, plainPlane, plainStat);
    const Outcome a = outcomeOf(true, fastPlane, fastStat, *fast);
    const Outcome b = outcomeOf(true, plainPlane, plainStat, *plain);
    expectSameOutcome(a, b);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaneFitByBlocksWalks, ::testing::ValuesIn(kBlocksCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
