// Edge reference pair extraction: the reference set is accepted as CAD data when its scan lines turn
// little from point to point and it is not the part's own scan; then the edge is found in both sets.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/geo_functions.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_result_record.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr double kSmoothTurnSigma = 0.2; // radians, mean over the lines
constexpr double kSamePointDistance = 10.0;

[[noreturn]] void raiseNotCadReference() {
    throw EFeatReferenceSurfaceNotFound("Cannot find valid CAD reference scan data");
}

// Spread of the turn angles along the lines, from the steps shorter than twice the first line's mean
// step. Lines that count no angle take no part; when none counts, the data cannot be judged smooth.
bool isSmooth(const _ScanSet<double>& referenceSet) {
    if (referenceSet.surfaces.empty())
        return false;
    const _ScanSurface<double>& surface = *referenceSet.surfaces.front();
    double stepLimit = 0.0;
    double sigmaSum = 0.0;
    int lines = 0;
    for (int k = 0; k < surface.size(); ++k) {
        const std::vector<_ScanPoint<double>*>& p = _points(*surface.at(k)->getScanLine());
        const std::size_t n = p.size();
        if (k == 0) {
            if (n < 2)
                return false;
            double length = 1.0;
            for (std::size_t i = 1; i < n; ++i)
                length += _distance(p[i - 1]->getPoint(), p[i]->getPoint());
            stepLimit = 2.0 * length / static_cast<double>(n - 1);
        }
        double sum = 0.0;
        double squares = 0.0;
        int count = 0;
        for (std::size_t i = 2; i + 2 < n; ++i) {
            const MathVector u = p[i]->getPoint() - p[i + 1]->getPoint();
            const MathVector v = p[i - 1]->getPoint() - p[i]->getPoint();
            if (u.length() < stepLimit && v.length() < stepLimit) {
                const double a = u.angle(v);
                sum += a;
                squares += a * a;
                ++count;
            }
        }
        if (count == 0)
            continue;
        const double mean = sum / count;
        sigmaSum += std::sqrt(std::max(0.0, squares / count - mean * mean));
        ++lines;
    }
    return lines > 0 && !(sigmaSum / lines > kSmoothTurnSigma);
}

bool sameLine(const _ScanLine<double>& a, const _ScanLine<double>& b) {
    if (a.points.size() != b.points.size())
        return false;
    for (std::size_t j = 0; j < a.points.size(); ++j)
        if (_distance(a.points[j]->getPoint(), b.points[j]->getPoint()) >= kSamePointDistance)
            return false;
    return true;
}

} // namespace

template <class T>
bool _FeatEdgeRefPair<T>::isSameScanData(const _ScanSet<T>& first, const _ScanSet<T>& second) {
    // A set without a surface holds no scan data to share.
    if (first.surfaces.empty() || second.surfaces.empty())
        return false;
    const _ScanSurface<T>& p = *first.surfaces.front();
    const _ScanSurface<T>& q = *second.surfaces.front();
    if (p.size() != q.size())
        return false;
    for (int i = 0; i < p.size(); ++i) {
        const _ScanFrame<T>* a = p.at(i);
        const _ScanFrame<T>* b = q.at(i);
        if (a->hasScanLine() != b->hasScanLine())
            return false;
        if (a->hasScanLine() && !sameLine(*a->getScanLine(), *b->getScanLine()))
            return false;
    }
    return true;
}

template <class T>
std::unique_ptr<_FeatEdgeRefPair<T>> _FeatEdgeRefPair<T>::extractPair(const _ScanSet<T>& referenceSet,
                                                                      const _ScanSet<T>& partSet) {
    if (!isSmooth(referenceSet) || isSameScanData(referenceSet, partSet))
        raiseNotCadReference();
    try {
        // The edge extraction itself, whatever this record's own extract slot does.
        const std::unique_ptr<_FeatCommon<T>> reference = this->_FeatEdge<T>::extract(referenceSet);
        const std::unique_ptr<_FeatCommon<T>> part = this->_FeatEdge<T>::extract(partSet);
        const auto& a = dynamic_cast<const _FeatFixtureEdge<T>&>(*reference);
        const auto& b = dynamic_cast<const _FeatFixtureEdge<T>&>(*part);
        auto result =
            _newResultRecord<_FeatEdgeRefPair<T>>(b.getLocation(), b.getOrientation(), b.getDirection());
        result->setAxisStatistics(0, b.getAxisStatistics(0));
        try {
            result->setAxisStatistics(1, b.getAxisStatistics(1));
        } catch (const EFeatAxisStatisticsNotFound&) {
        }
        result->edgePair_.reference.assignFrom(a);
        result->edgePair_.part.assignFrom(b);
        result->setStoreProjectedResults(this->edgeProjection_ == 0);
        return result;
    } catch (const EFeatException& error) {
        throw EFeatException(error);
    }
}

template bool _FeatEdgeRefPair<double>::isSameScanData(const _ScanSet<double>&, const _ScanSet<double>&);
template std::unique_ptr<_FeatEdgeRefPair<double>>
_FeatEdgeRefPair<double>::extractPair(const _ScanSet<double>&, const _ScanSet<double>&);

} // namespace ZELM
