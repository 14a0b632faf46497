#include "feature/square_slot_ends.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace ZELM {

namespace {

// The measuring goal: the centre within 25 um, the length and width within 60 um.
constexpr double kCentreGoal = 25.0;
constexpr double kSizeGoal = 60.0;

// The pair's separation's standard error from each side's own points (within the band of it, away from
// its corners by the band): the spread of their residuals about the side over their number. Empty when a
// side's points lie on one scan line, less than half a line spacing apart across the lines.
std::optional<double> separationError(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                                      bool acrossFirstAxis, const SlotLineGrid& grid) {
    const double lx = grid.lineX;
    const double ly = grid.lineY;
    const double norm = std::hypot(lx, ly);
    if (!(norm > 0.0))
        return std::nullopt;
    const double c = std::cos(q.turn);
    const double s = std::sin(q.turn);
    const double halfSeparation = acrossFirstAxis ? q.halfAlong : q.halfAcross;
    const double halfSide = acrossFirstAxis ? q.halfAcross : q.halfAlong;
    double low[2] = {INFINITY, INFINITY};
    double high[2] = {-INFINITY, -INFINITY};
    double sumOfSquares[2] = {0.0, 0.0};
    int count[2] = {0, 0};
    for (const auto& [px, py] : points) {
        const double a = c * (px - q.x) + s * (py - q.y);
        const double b = -s * (px - q.x) + c * (py - q.y);
        const double onAxis = acrossFirstAxis ? a : b;
        const double offAxis = acrossFirstAxis ? b : a;
        const double r = std::abs(onAxis) - halfSeparation;
        if (std::abs(r) > band || std::abs(offAxis) > halfSide - band)
            continue;
        const int end = onAxis < 0.0 ? 0 : 1;
        const double acrossLines = (lx * py - ly * px) / norm;
        low[end] = std::min(low[end], acrossLines);
        high[end] = std::max(high[end], acrossLines);
        sumOfSquares[end] += r * r;
        ++count[end];
    }
    double variance = 0.0;
    for (int end = 0; end < 2; ++end) {
        if (!(high[end] - low[end] >= grid.lineSpacing / 2.0))
            return std::nullopt;
        variance += sumOfSquares[end] / (count[end] - 1) / count[end];
    }
    return std::sqrt(variance);
}

// The middle of the innermost window of twice the band's width holding at least half the points of the
// fullest one, and two.
bool innermostGathering(std::vector<double>& distances, double band, double& middle) {
    std::sort(distances.begin(), distances.end());
    const std::size_t n = distances.size();
    std::vector<std::size_t> counts(n);
    std::size_t fullest = 0;
    for (std::size_t i = 0, j = 0; i < n; ++i) {
        while (j < n && distances[j] <= distances[i] + 2.0 * band)
            ++j;
        counts[i] = j - i;
        fullest = std::max(fullest, counts[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (counts[i] >= 2 && 2 * counts[i] >= fullest) {
            middle = distances[i + counts[i] / 2];
            return true;
        }
    }
    return false;
}

} // namespace

// A pair of sides crossed by few lines (an end by fewer than two, or long sides by fewer than three) may
// still be placed by the rectangle as a whole: their few points, the other sides' corners and the spread
// of every point's residual. Taken when each side's own points lie on two scan lines and twice the
// standard errors of the centre and of the separation, from all the points and from each side's own, lie
// within the measuring goal: with all the points' spread a few micrometres, a stray among an end's few
// read 55 um off, and a grazing line's points taken for an end 2 mm off.
bool _sidesPlacedByAllPoints(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                             bool acrossFirstAxis, const SlotLineGrid& grid) {
    const std::optional<double> sidesError = separationError(points, q, band, acrossFirstAxis, grid);
    if (!sidesError)
        return false;
    const std::optional<SlotRectangleErrors> errors = _slotRectangleErrors(points, q, band);
    if (!errors)
        return false;
    const double separation = std::max(*sidesError, acrossFirstAxis ? errors->along : errors->across);
    const double centre = std::max(*sidesError / 2.0, errors->centre);
    return 2.0 * centre <= kCentreGoal && 2.0 * separation <= kSizeGoal;
}

// On either hand along the first pair, the innermost gathering of points between its sides (those within
// the band of a line across, at least half as many as the fullest such gathering holds): beyond an end
// the boundary search can find other borders of the sheet.
bool _endsBeyondSides(const SlotPlanePoints& points, double band, SlotRectangle& start) {
    std::vector<double> below, above;
    for (const auto& [a, b] : points) {
        if (std::abs(b) < start.halfAcross - band)
            (a < 0.0 ? below : above).push_back(std::abs(a));
    }
    double low = 0.0;
    double high = 0.0;
    if (!innermostGathering(below, band, low) || !innermostGathering(above, band, high))
        return false;
    start.x = (high - low) / 2.0;
    start.halfAlong = (high + low) / 2.0;
    return true;
}

} // namespace ZELM
