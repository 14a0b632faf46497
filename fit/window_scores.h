#pragma once

#include <cstddef>
#include <vector>

#include "core/geo_line.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

// How often each shortcut of the window scores was taken on this thread, summed over every scorer since
// the last reset; the tests that hold the shortcuts to the plain scores read it to see each one taken.
struct WindowScoreShortcuts {
    std::size_t farRuns = 0;      // runs passed over: no point within the limit
    std::size_t nearRuns = 0;     // runs counted whole: every point within the limit
    std::size_t pointRuns = 0;    // runs visited point by point
    std::size_t boundDecided = 0; // comparisons settled on the bounds of the means
    std::size_t exactMeans = 0;   // plain means taken where the bounds left a comparison open
    std::size_t clearBlocks = 0;  // blocks a plain mean passed over
};
WindowScoreShortcuts& _windowScoreShortcuts();

// Scores of window lines over the points of a scan line at a minimum level: how many lie within the limit
// of the line and their mean distance from it. Runs of consecutive points lying close to a chord are
// settled at once where they keep clear of the limit or well inside it, so a window along a long straight
// border does not visit its every point; the mean is then known within bounds, and the plain mean is taken
// only where the bounds cannot settle a comparison. Every margin for rounding grows with the size of the
// coordinates.
class _WindowScores {
public:
    struct Score {
        _GeoLine<double> window;
        unsigned inliers = 0;
        double lowMean = 0.0;
        double highMean = 0.0;
        bool exact = false; // the plain mean, lowMean == highMean
    };

    _WindowScores(const _ScanLine<double>& line, int minLevel, double limit, double threshold);
    ~_WindowScores();
    _WindowScores(const _WindowScores&) = delete;
    _WindowScores& operator=(const _WindowScores&) = delete;

    Score score(const _GeoLine<double>& window) const;

    // Whether the mean distance of `score` is at most the threshold or at most that of `best` (the plain
    // means decide; the bounds where they suffice).
    bool meanNoWorse(Score& score, Score& best) const;

private:
    struct Node {
        MathVector a, b;
        double deviation = 0.0;
        double sumOfPositions = 0.0;  // of the points' projections, 0 at a and 1 at b
        double sumOfDeviations = 0.0; // of the points' distances from their projections
        std::size_t first = 0, end = 0;
        std::size_t left = 0, right = 0;
    };

    MathVector at(std::size_t i) const { return MathVector(x_[i], y_[i], z_[i]); }
    std::size_t build(std::size_t first, std::size_t end);
    Node enclose(std::size_t first, std::size_t end) const;
    void visit(std::size_t index, const MathVector& p0, const MathVector& u, unsigned& inliers,
               double& lowSum, double& highSum) const;
    void makeExact(Score& score) const;
    double plainMean(const _GeoLine<double>& window) const;
    bool near(std::size_t i, const MathVector& p0, const MathVector& u, double nearSquare,
              double& distance) const;

    double limit_;
    double threshold_;
    double settledSpread_;
    double rounding_ = 0.0;
    std::vector<double> x_, y_, z_;
    std::vector<MathVector> blockCentre_;
    std::vector<double> blockRadius_;
    std::vector<Node> nodes_;
    mutable WindowScoreShortcuts shortcuts_;
};

} // namespace ZELM
