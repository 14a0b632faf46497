// Plane by blocks: least-squares planes of a grid of blocks of scan lines, the steadiest block's
// plane widened into a band, and the plane of the band, made once more without the strays beyond the
// band points' own noise.

#include "fit/plane_fit_by_blocks.h"

#include <memory>
#include <vector>

#include "core/geo_plane_box_vol.h"
#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "errors/rv_exception.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/noise_band_cut.h"
#include "fit/plane_fit.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"
#include "fit/widening_band.h"

namespace ZELM {

namespace {

constexpr int kColumns = 3;
constexpr int kBlockLevel = 100;
constexpr int kMaxBandEnlargements = 10;

enum BlockStatus { kBlockFitted = 0, kBlockFailed = -1 };

struct PlaneBlock {
    _GeoPlane<double> plane;
    double sigma = 0.0;
    int count = 0;
    int status = kBlockFitted;
};

// Rows of blocks and the number of frames in each row; every line has 3 columns of points.
struct BlockGrid {
    int rows;
    int linesPerRow;
};

// The scan line of each frame of the surface, null for a frame without one.
using FrameLines = std::vector<const _ScanLine<double>*>;

FrameLines linesOf(const _ScanSurface<double>& surface) {
    FrameLines lines;
    for (ScanPosition position = surface.begin(); !(position == surface.end()); ++position) {
        const _ScanFrame<double>* frame = surface.at(position.index());
        lines.push_back(frame->hasScanLine() ? frame->getScanLine() : nullptr);
    }
    return lines;
}

// Visits the place of each point of the block: of each frame of the block's row, the points of the
// block's column.
template <class Visit>
void forEachBlockPlace(const FrameLines& lines, int block, const BlockGrid& grid, Visit&& visit) {
    const int firstLine = (block / kColumns) * grid.linesPerRow;
    const std::size_t column = std::size_t(block % kColumns);
    for (int l = firstLine; l < firstLine + grid.linesPerRow; ++l) {
        const _ScanLine<double>* line = lines[std::size_t(l)];
        if (line == nullptr) {
            continue;
        }
        const std::size_t perColumn = line->points.size() / kColumns;
        for (std::size_t p = column * perColumn; p < (column + 1) * perColumn; ++p) {
            visit(_coordinates(*line->points[p]));
        }
    }
}

// The block's plane and the statistics of its residuals, as if its points were fresh fit points of a
// set of their own (level 100, residual 0): read in place, neither copied nor changed. Only the fit's
// own failures mark a block failed; other errors propagate.
PlaneBlock fitBlock(const FrameLines& lines, int block, const BlockGrid& grid, double threshold,
                    MathStat<double>& stat, int minLevel) {
    PlaneBlock result;
    try {
        _PlaneStepSums step(minLevel, threshold);
        if (kBlockLevel >= minLevel && 0.0 < threshold) {
            forEachBlockPlace(lines, block, grid, [&](const MathVector& p) { step.add(p); });
        }
        _planeOfStep(step, result.plane);
        _PlaneResiduals residuals(result.plane, 2.0 * threshold);
        forEachBlockPlace(lines, block, grid, [&](const MathVector& p) { residuals.take(p); });
        result.sigma = residuals.finish(stat, &result.count);
    } catch (const EFeatException&) {
        result.status = kBlockFailed;
    }
    return result;
}

// The fitted block of smallest sigma among those holding at least half the mean count; the first on
// ties. A block whose sigma is not > 0 (fewer than two residuals, or none at all, within its limit)
// gives no band to widen and is passed over. -1 when no block qualifies.
int chooseBestBlock(const std::vector<PlaneBlock>& blocks) {
    int fitted = 0;
    int total = 0;
    for (const PlaneBlock& block : blocks) {
        if (block.status == kBlockFitted) {
            ++fitted;
            total += block.count;
        }
    }
    const int meanCount = fitted > 0 ? total / fitted : 0;
    int best = -1;
    for (int b = 0; b < int(blocks.size()); ++b) {
        const PlaneBlock& block = blocks[std::size_t(b)];
        if (block.status != kBlockFitted || !(block.sigma > 0.0) || block.count < meanCount / 2) {
            continue;
        }
        if (best < 0 || block.sigma < blocks[std::size_t(best)].sigma) {
            best = b;
        }
    }
    return best;
}

// Widens a band about the best block's plane until it holds as many points as the block did; its plane
// is the least-squares plane of the band's points, summed on the walk of the band's last labels.
void selectBand(_ScanSet<double>& set, PlaneBlock& best, double h) {
    _PlaneStepSums step(kBlockLevel, double(float(h)));
    best.count = _labelInWideningBand(set, best.plane, {0.5 * best.sigma, 1.5, kMaxBandEnlargements},
                                      best.count, 1, kBlockLevel, 1, false, step);
    _planeOfStep(step, best.plane);
}

// The band's residuals about its plane; the band's points (within 2 h) show their noise to `band` on the
// same walk.
void residualsShowingNoise(_ScanSet<double>& set, PlaneBlock& best, MathStat<double>& stat, double h,
                           _NoiseBandCut& band) {
    const float kept = float(2.0 * h);
    _computeResidualsThen(set, 1, 2.0 * h, best.plane, stat, &best.count,
                          [&](const _FeatScanPoint<double>& point) {
                              if (point.level >= kBlockLevel && point.residual <= kept)
                                  band.take(point.residual, _coordinates(point));
                          });
}

// The band's points show their noise; strays beyond it leave the band (marked on the walk that sums the
// plane made once more), and the walk of its residuals also gives every point the caller's level. Returns
// whether it did.
bool closeOnNoiseBand(_ScanSet<double>& set, PlaneBlock& best, MathStat<double>& stat, double h,
                      _NoiseBandCut& band, int minLevel) {
    const float cutoff = band.cutoff();
    if (!(cutoff < float(2.0 * h)))
        return false;
    _PlaneStepSums step(kBlockLevel, double(float(h)));
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= kBlockLevel && point.residual > cutoff)
            point.level = 1;
        step.take(point);
    });
    _planeOfStep(step, best.plane);
    _computeResidualsThen(set, 1, 2.0 * h, best.plane, stat, &best.count,
                          [minLevel](_FeatScanPoint<double>& point) {
                              if (point.level >= 1)
                                  point.level = minLevel;
                          });
    return true;
}

} // namespace

void _robustFitPlaneByBlocks(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat,
                             int minLevel) {
    if (set.surfaces.size() != 1) {
        return;
    }
    const double h = FeatSystemPlaneFitThreshold::instance()->getValue();
    const FrameLines lines = linesOf(*set.surfaces.front());
    const int frameCount = int(lines.size());
    if (frameCount / 3 < 2) {
        _robustFitPlane(set, plane, stat, minLevel, h);
        return;
    }
    const int rows = frameCount / 3 == 2 ? 2 : 3;
    const BlockGrid grid{rows, frameCount / rows};
    std::vector<PlaneBlock> blocks;
    blocks.reserve(std::size_t(rows * kColumns));
    for (int b = 0; b < rows * kColumns; ++b) {
        blocks.push_back(fitBlock(lines, b, grid, h, stat, minLevel));
    }
    const int best = chooseBestBlock(blocks);
    if (best < 0) {
        _robustFitPlane(set, plane, stat, minLevel, h);
    } else {
        PlaneBlock& block = blocks[std::size_t(best)];
        selectBand(set, block, h);
        _NoiseBandCut band(std::size_t(block.count));
        residualsShowingNoise(set, block, stat, h, band);
        const bool levelled = closeOnNoiseBand(set, block, stat, h, band, minLevel);
        plane = block.plane;
        if (levelled)
            return;
    }
    _setPointLevel(set, 1, minLevel);
}

} // namespace ZELM
