/*
 * Gives a slow reference search for the straightest window, to check a faster search against. For
 * each window of z consecutive points inside [a, b), it fits a line to the window and counts how
 * many stretch points lie within tolerance of that line. The best window and every window's count
 * are returned.
 */
#include "tests/feature/straightest_window_reference.h"

#include <vector>

#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"

namespace ZELM::test {

bool referenceFindStraightestWindow(const _ScanLine<double>& line, std::size_t a, std::size_t b,
                                    std::size_t z, int minLevel, double tolerance, _GeoLine<double>& best,
                                    std::vector<std::pair<std::size_t, int>>& counts) {
    const std::vector<_ScanPoint<double>*>& points = _points(line);
    std::vector<MathVector> stretch;
    for (std::size_t i = a; i < b; ++i)
        stretch.push_back(_coordinates(*points[i]));
    bool found = false;
    int bestCount = 0;
    // Starts run while j + z < b. With a = 0, b = 10 and z = 3, j takes 0 to 6, so the windows are
    // [0,3) through [6,9).
    for (std::size_t j = a; j + z < b; ++j) {
        int selected = 0;
        for (std::size_t i = j; i < j + z; ++i)
            if (_fitPoint(points[i]).level >= minLevel)
                ++selected;
        // Windows with fewer than two points at minLevel or above are skipped without a fit and
        // without an entry in counts.
        if (selected < 2)
            continue;
        _GeoLine<double> window;
        const auto start = points.begin() + static_cast<std::ptrdiff_t>(j);
        _fitLineInRange(line, start, start + static_cast<std::ptrdiff_t>(z), minLevel, tolerance, window);
        int count = 0;
        for (const MathVector& p : stretch) {
            const MathVector d = p - _vectorOf(window.getPoint());
            const MathVector& u = window.getDirection();
            // Subtracting d's projection onto u leaves the part of d across the line, so this is
            // the point's distance from the fitted line.
            if ((d - d.dot(u) * u).length() <= tolerance)
                ++count;
        }
        counts.emplace_back(j, count);
        // Because the test uses >= and bestCount starts at 0, the first fitted window is taken
        // even with a count of 0, and a later window wins any tie.
        if (count >= bestCount) {
            bestCount = count;
            best = window;
            found = true;
        }
    }
    return found;
}

} // namespace ZELM::test
