// The circle through the points near the three midpoint lines rests on a few points of each side: with
// sparse boundary points (coarse spacing, lines far apart) a handful, and its centre wandered 30 to 150 um
// where a hexagon fitted to all the sides' points kept within 25. The regular hexagon (centre, turn,
// apothem) is fitted by least squares, in the plane's frame, to every boundary point of the rim, the
// found side's included; each point belongs to the side whose line it lies farthest beyond (the nearest
// side near the rim).
#include "feature/hex_hole_hexagon_fit.h"

#include <cmath>

#include "core/math_vector.h"

namespace ZELM {

namespace {

constexpr int kHexagonSteps = 10;
constexpr int kTurnStarts = 6;
constexpr int kBandRefits = 3;

double sumOfSquares(const HexagonPlanePoints& points, const RegularHexagon& h) {
    double sum = 0.0;
    for (const auto& [px, py] : points) {
        const double r = _hexagonNearestSide(h, px, py).second;
        sum += r * r;
    }
    return sum;
}

// Gauss-Newton from h over the points; the side of each point is chosen anew at every step.
std::optional<RegularHexagon> fitHexagon(const HexagonPlanePoints& points, RegularHexagon h) {
    if (points.size() < _kLeastHexagonPoints)
        return std::nullopt;
    for (int step = 0; step < kHexagonSteps; ++step) {
        double m[4][5] = {};
        for (const auto& [px, py] : points) {
            const auto [k, r] = _hexagonNearestSide(h, px, py);
            const double a = h.turn + k * _kHexSixtyDegrees;
            // Derivatives of r by the centre, the turn and the apothem.
            const double j[4] = {-std::cos(a), -std::sin(a),
                                 -std::sin(a) * (px - h.x) + std::cos(a) * (py - h.y), -1.0};
            for (int u = 0; u < 4; ++u) {
                for (int v = 0; v < 4; ++v)
                    m[u][v] += j[u] * j[v];
                m[u][4] -= j[u] * r;
            }
        }
        double delta[4];
        if (!_solveFourByFour(m, delta))
            return std::nullopt;
        h = {h.x + delta[0], h.y + delta[1], h.turn + delta[2], h.apothem + delta[3]};
    }
    return h;
}

// The points whose distance beyond the hexagon's rim is within the band.
HexagonPlanePoints pointsNearRim(const HexagonPlanePoints& points, const RegularHexagon& h, double band) {
    HexagonPlanePoints near;
    for (const auto& [px, py] : points)
        if (std::abs(_hexagonNearestSide(h, px, py).second) <= band)
            near.emplace_back(px, py);
    return near;
}

} // namespace

HexagonPlanePoints _hexagonPlanePositions(const _ScanLine<double>& line) {
    HexagonPlanePoints points;
    points.reserve(line.points.size());
    for (const _ScanPoint<double>* point : line.points) {
        const MathVector p = point->getPoint().getCoordinates();
        points.emplace_back(p.x, p.y);
    }
    return points;
}

std::pair<int, double> _hexagonNearestSide(const RegularHexagon& h, double px, double py) {
    int best = 0;
    double beyond = -INFINITY;
    for (int k = 0; k < 6; ++k) {
        const double a = h.turn + k * _kHexSixtyDegrees;
        const double d = std::cos(a) * (px - h.x) + std::sin(a) * (py - h.y) - h.apothem;
        if (d > beyond) {
            beyond = d;
            best = k;
        }
    }
    return {best, beyond};
}

bool _solveFourByFour(double (&m)[4][5], double (&x)[4]) {
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (!(std::abs(m[pivot][c]) > 1e-12 * (1.0 + std::abs(m[c][c]))))
            return false;
        std::swap(m[c], m[pivot]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 5; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    for (int c = 3; c >= 0; --c) {
        double v = m[c][4];
        for (int k = c + 1; k < 4; ++k)
            v -= m[c][k] * x[k];
        x[c] = v / m[c][c];
    }
    return true;
}

// The found side can be two sides' points across a corner, its turn 15 to 20 degrees off, and the
// points within the band of a hexagon so turned are too few and the wrong ones (a centre 110 um off on
// 13 lines across). The rim's points (the ring of the midpoints and corners about the circle) are fitted
// from turns spread over the hexagon's 60 degrees, the least sum of squares wins; then the points within
// the band of the winner are fitted again until they stop changing. The circle keeps its own values when
// too few points are left, the equations are singular, or the hexagon would leave the ring.
std::optional<RegularHexagon> _fitHexagonRim(const HexagonPlanePoints& all, const RegularHexagon& start,
                                             double band) {
    const double ring = _kHexMidpointRingRatio * start.apothem;
    HexagonPlanePoints rim;
    for (const auto& [px, py] : all) {
        const double r = std::hypot(px - start.x, py - start.y);
        if (r >= start.apothem - ring && r <= start.apothem * 2.0 / std::sqrt(3.0) + ring)
            rim.emplace_back(px, py);
    }
    std::optional<RegularHexagon> best;
    double bestSum = INFINITY;
    for (int k = 0; k < kTurnStarts; ++k) {
        RegularHexagon h = start;
        h.turn += k * _kHexSixtyDegrees / kTurnStarts;
        if (const std::optional<RegularHexagon> fitted = fitHexagon(rim, h)) {
            const double sum = sumOfSquares(rim, *fitted);
            if (sum < bestSum) {
                bestSum = sum;
                best = fitted;
            }
        }
    }
    std::size_t used = rim.size();
    for (int pass = 0; best && pass < kBandRefits; ++pass) {
        const HexagonPlanePoints near = pointsNearRim(all, *best, band);
        if (near.size() == used)
            break;
        used = near.size();
        best = fitHexagon(near, *best);
    }
    if (!best || !(std::hypot(best->x - start.x, best->y - start.y) <= ring &&
                   std::abs(best->apothem - start.apothem) <= ring))
        return std::nullopt;
    return best;
}

} // namespace ZELM
