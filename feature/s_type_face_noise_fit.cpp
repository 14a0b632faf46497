// S-type face noise fit: a face made again from the points within a few robust scales of it.
#include "feature/s_type_face_noise_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors/rv_exception.h"
#include "feature/s_type_band_labelling.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

// Gaussian noise reaches 3 sigma in one point of 370; cutting both tails alike does not lean the face.
constexpr double kFaceNoiseScales = 3.0;
constexpr double kGaussianScale = 1.4826; // sigma per median |residual|
constexpr double kFaceBandScales = 5.0;
// Each round moves the face towards its flat points; the kept points settle within a few.
constexpr int kNoiseRounds = 6;

// The cutoff of the face's noise band; residuals within the rounding of the coordinates are no noise.
double noiseCutoff(const std::vector<double>& magnitudes, double largestCoordinate) {
    std::vector<double> sorted = magnitudes;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return std::max(kFaceNoiseScales * kGaussianScale * *middle, 0x1p-30 * largestCoordinate);
}

} // namespace

void _fitFaceWithinNoise(_FitPointView& view, _GeoPlane<double>& face, MathStat<double>& statistics) {
    std::vector<double> magnitudes;
    long long keptBefore = -1;
    double cutoff = 0.0;
    for (int round = 0; round < kNoiseRounds; ++round) {
        const MathVector n = face.getNormal();
        const double c = n.dot(_vectorOf(face.getPoint()));
        magnitudes.clear();
        double largest = 0.0;
        _forEachFitPoint(view.set(), [&](const _FeatScanPoint<double>& point) {
            const MathVector& p = _coordinates(point);
            magnitudes.push_back(std::abs(n.dot(p) - c));
            largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
        });
        if (magnitudes.size() < 3)
            return;
        cutoff = noiseCutoff(magnitudes, largest);
        _PlaneStepSums sums(_kSTypeSelected, INFINITY);
        long long kept = 0;
        std::size_t k = 0;
        _forEachFitPoint(view.set(), [&](_FeatScanPoint<double>& point) {
            const bool within = magnitudes[k++] <= cutoff;
            _relabel(point, within ? _kSTypeSelected : _kSTypeAside);
            sums.take(point);
            kept += within ? 1 : 0;
        });
        if (kept < 3 || kept == keptBefore)
            break;
        _planeOfStep(sums, face);
        keptBefore = kept;
    }
    _computeResiduals(view.set(), _kSTypeSelected, INFINITY, face, statistics);
}

double _faceNoise(const _ScanSet<double>& set, const _GeoPlane<double>& face) {
    const MathVector n = face.getNormal();
    const double c = n.dot(_vectorOf(face.getPoint()));
    std::vector<double> magnitudes;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        magnitudes.push_back(std::abs(n.dot(_coordinates(point)) - c));
    });
    if (magnitudes.empty())
        return INFINITY;
    const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
    std::nth_element(magnitudes.begin(), middle, magnitudes.end());
    return kGaussianScale * *middle;
}

double _faceNoiseBand(const _GeoPlane<double>& face, double noise) {
    const MathVector p = _vectorOf(face.getPoint());
    return std::max(kFaceBandScales * noise,
                    0x1p-30 * std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}));
}

} // namespace ZELM
