#pragma once

#include <vector>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

// (low, high) start values of one parameter.
struct SimplexStartRange {
    double low;
    double high;
};

// Vertex i raises parameter i - 1 to its high value, every other parameter stays low; x is scratch.
// Returns the smallest value (the first of equal ones).
double _buildInitialSimplex(double* x, double** simplex, double* values, unsigned n,
                            const SimplexStartRange* ranges,
                            const CBFunctor1wRet<double*, double>& objective);

// The all-edges fit of a round slot: the whole obround outline (centre offset x, y, turn about z,
// straight length, radius) fitted by downhill simplex to the boundary points in the slot frame, first by
// squared, then by absolute distance errors. One object holds the state of one extraction; the
// objective is bound to it.
class _RoundSlotSimplexFit {
public:
    static constexpr int kParameters = 5;
    static constexpr double kFtol = 1e-12;
    static constexpr int kMaxEvaluations = 5000;

    struct Solution {
        double overallLength = 0.0;
        double width = 0.0;
        double radius = 0.0;
    };

    // Start from the longest chord of the points (scan coordinates, in the plane): the axis runs along it
    // through its midpoint; the estimates are the largest distance from it and the chord less two of them.
    // Fewer than 3 points raise what the edge lines raise for them.
    void start(const _ScanLine<double>& fitPoints, _GeoLine<double>& axis);

    // Fits the points, already in the slot frame toFrame (they are moved by the first solution), and
    // moves C and the axis onto the solution. The statistics describe the solution.
    Solution fit(_ScanLine<double>& fitPoints, const MathMatrix& toFrame, _GeoPoint<double>& C,
                 _GeoLine<double>& axis);

    // Sum of squared (mode 0) or absolute (mode 1) distances of the points from the outline of p; fills
    // the statistics of each zone that holds points.
    double _roundSlotObjective(double* p);

    void setFitPoints(const _ScanLine<double>& points);
    void setFitMode(int mode) { fitMode_ = mode; }
    void setEstimates(double length, double radius) {
        lengthEstimate_ = length;
        radiusEstimate_ = radius;
    }

    const MathStat<double>& capStatistics() const { return capStatistics_; }
    const MathStat<double>& edgeStatistics() const { return edgeStatistics_; }
    double lengthEstimate() const { return lengthEstimate_; }
    double radiusEstimate() const { return radiusEstimate_; }
    // Objective calls of the two passes of the last fit.
    const int* evaluations() const { return evaluations_; }

private:
    // One minimisation from the start box about the estimates; returns the motion of row 0.
    MathMatrix pass(int mode, const _ScanLine<double>& fitPoints, double* best);

    std::vector<MathVector> points_;
    int fitMode_ = 0;
    MathStat<double> capStatistics_;
    MathStat<double> edgeStatistics_;
    double lengthEstimate_ = 0.0;
    double radiusEstimate_ = 0.0;
    int evaluations_[2] = {0, 0};
};

} // namespace ZELM
