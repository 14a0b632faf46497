// Plane by blocks: least-squares planes of a grid of blocks of scan lines, the steadiest block's
// plane widened into a band, and the plane of the band, made once more without the strays beyond the
// band points' own noise.

#include "fit/plane_fit_by_blocks.h"

#include <memory>
#include <vector>

#include "core/geo_plane_box_vol.h"
#include "errors/rv_exception.h"
#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/noise_band_cut.h"
#include "fit/fit_point_walk.h"
#include "fit/plane_fit.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"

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

// Fit copies (level 100, residual 0) of the block's points: of each frame of the block's row, the
// points of the block's column.
std::unique_ptr<_ScanLine<double>> copyBlockLine(const _ScanLine<double>& line, int column) {
    const std::size_t perColumn = line.points.size() / kColumns;
    auto copy = std::make_unique<_ScanLine<double>>(0u);
    copy->IsRectified = line.IsRectified;
    copy->points.reserve(perColumn);
    for (std::size_t p = std::size_t(column) * perColumn; p < std::size_t(column + 1) * perColumn; ++p) {
        auto* point = new _FeatScanPoint<double>(static_cast<const _ScanPoint<double>&>(*line.points[p]));
        point->level = kBlockLevel;
        copy->points.push_back(point);
    }
    return copy;
}

// A temporary set of one complete surface with one frame per line of the block.
std::unique_ptr<_ScanSet<double>> copyBlock(const FrameLines& lines, int block, const BlockGrid& grid) {
    auto blockSurface = std::make_unique<_ScanSurface<double>>(unsigned(grid.linesPerRow));
    const int firstLine = (block / kColumns) * grid.linesPerRow;
    for (int l = firstLine; l < firstLine + grid.linesPerRow; ++l) {
        if (lines[std::size_t(l)] == nullptr) {
            continue;
        }
        auto frame = std::make_unique<_ScanFrame<double>>();
        frame->setScanLine(copyBlockLine(*lines[std::size_t(l)], block % kColumns).release());
        blockSurface->addFrame(frame.get());
        frame.release();
    }
    blockSurface->complete = 1;
    auto blockSet = std::make_unique<_ScanSet<double>>(0);
    blockSet->surfaces.push_back(blockSurface.release());
    return blockSet;
}

// Only the fit's own failures mark a block failed; other errors propagate.
PlaneBlock fitBlock(const FrameLines& lines, int block, const BlockGrid& grid, double threshold,
                    MathStat<double>& stat, int minLevel) {
    PlaneBlock result;
    const std::unique_ptr<_ScanSet<double>> blockSet = copyBlock(lines, block, grid);
    try {
        _fitPlaneStep(*blockSet, minLevel, threshold, result.plane);
        result.sigma = _computeResiduals(*blockSet, 1, 2.0 * threshold, result.plane, stat, &result.count);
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

int labelBand(_ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band) {
    int inside = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        inside += _labelRangeInVolume(line, band, false, 1, kBlockLevel, 1, false);
    });
    return inside;
}

// Widens a band about the best block's plane until it holds as many points as the block did.
void selectBand(_ScanSet<double>& set, PlaneBlock& best) {
    double halfWidth = 0.5 * best.sigma;
    _GeoPlaneBoxVol<double> band(best.plane, halfWidth);
    int inside = labelBand(set, band);
    for (int enlargements = 0; inside < best.count && enlargements < kMaxBandEnlargements; ++enlargements) {
        halfWidth *= 1.5;
        band.setBandSize(halfWidth);
        inside = labelBand(set, band);
    }
    best.count = inside;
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

// The band's points show their noise; strays beyond it leave the band and its plane is made once more.
void closeOnNoiseBand(_ScanSet<double>& set, PlaneBlock& best, MathStat<double>& stat, double h,
                      _NoiseBandCut& band) {
    const float cutoff = band.cutoff();
    if (!(cutoff < float(2.0 * h)))
        return;
    _markOutliers(set, kBlockLevel, cutoff, 1);
    _fitPlaneToSet(set, kBlockLevel, float(h), best.plane);
    _computeResiduals(set, 1, 2.0 * h, best.plane, stat, &best.count);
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
        selectBand(set, block);
        _fitPlaneToSet(set, kBlockLevel, float(h), block.plane);
        _NoiseBandCut band(std::size_t(block.count));
        residualsShowingNoise(set, block, stat, h, band);
        closeOnNoiseBand(set, block, stat, h, band);
        plane = block.plane;
    }
    _setPointLevel(set, 1, minLevel);
}

} // namespace ZELM
