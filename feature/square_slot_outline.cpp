#include "feature/square_slot_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace ZELM {

namespace {

constexpr int kParameters = 5; // x, y, turn, half along, half across
constexpr int kSteps = 10;
constexpr int kBandPasses = 5;
constexpr std::size_t kLeastPointsPerSide = 2;

using Row = std::array<double, kParameters>;
using Normal = std::array<std::array<double, kParameters + 1>, kParameters>;

// A point's residual from the outline, its derivatives by the parameters and the side it belongs to
// (0, 1 the ends along the first axis, 2, 3 the sides across it).
struct Residual {
    double r;
    Row derivatives;
    int side;
    double alongSide; // the point's place along its side from the side's middle
};

Residual residualOf(const SlotRectangle& q, double px, double py) {
    const double c = std::cos(q.turn);
    const double s = std::sin(q.turn);
    const double a = c * (px - q.x) + s * (py - q.y);
    const double b = -s * (px - q.x) + c * (py - q.y);
    const double signA = a < 0.0 ? -1.0 : 1.0;
    const double signB = b < 0.0 ? -1.0 : 1.0;
    const double ea = signA * a - q.halfAlong;
    const double eb = signB * b - q.halfAcross;
    // Derivatives of ea and eb by x, y, turn, half along, half across.
    const Row dA = {-signA * c, -signA * s, signA * b, -1.0, 0.0};
    const Row dB = {signB * s, -signB * c, -signB * a, 0.0, -1.0};
    const int sideA = a < 0.0 ? 0 : 1;
    const int sideB = b < 0.0 ? 2 : 3;
    if (ea > 0.0 && eb > 0.0) {
        // Outside a corner: the distance from the corner.
        const double r = std::hypot(ea, eb);
        Row d{};
        for (int k = 0; k < kParameters; ++k)
            d[k] = (ea * dA[k] + eb * dB[k]) / r;
        return ea > eb ? Residual{r, d, sideA, b} : Residual{r, d, sideB, a};
    }
    return ea > eb ? Residual{ea, dA, sideA, b} : Residual{eb, dB, sideB, a};
}

void addToNormal(Normal& m, const Residual& e) {
    for (int u = 0; u < kParameters; ++u) {
        for (int v = 0; v < kParameters; ++v)
            m[u][v] += e.derivatives[u] * e.derivatives[v];
        m[u][kParameters] -= e.derivatives[u] * e.r;
    }
}

// Solves the normal equations by elimination with pivoting; false when singular.
bool solve(Normal& m, Row& x) {
    for (int c = 0; c < kParameters; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kParameters; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (!(std::abs(m[pivot][c]) > 1e-12 * (1.0 + std::abs(m[c][c]))))
            return false;
        std::swap(m[c], m[pivot]);
        for (int r = c + 1; r < kParameters; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k <= kParameters; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    for (int c = kParameters - 1; c >= 0; --c) {
        double v = m[c][kParameters];
        for (int k = c + 1; k < kParameters; ++k)
            v -= m[c][k] * x[k];
        x[c] = v / m[c][c];
    }
    return true;
}

std::optional<SlotRectangle> gaussNewton(const SlotPlanePoints& points, SlotRectangle q) {
    for (int step = 0; step < kSteps; ++step) {
        Normal m{};
        for (const auto& [px, py] : points)
            addToNormal(m, residualOf(q, px, py));
        Row delta{};
        if (!solve(m, delta))
            return std::nullopt;
        q = {q.x + delta[0], q.y + delta[1], q.turn + delta[2], q.halfAlong + delta[3],
             q.halfAcross + delta[4]};
    }
    return q;
}

// The points within the band of the outline; false when a side holds fewer than two of its own, away
// from its corners by more than the band: beside a side along the scan lines lie only the other sides'
// line ends at its corners, and a rectangle resting on those is a guess.
bool pointsNearOutline(const SlotPlanePoints& points, const SlotRectangle& q, double band,
                       SlotPlanePoints& near) {
    near.clear();
    std::size_t ownPoints[4] = {0, 0, 0, 0};
    const double halfSide[4] = {q.halfAcross, q.halfAcross, q.halfAlong, q.halfAlong};
    for (const auto& [px, py] : points) {
        const Residual e = residualOf(q, px, py);
        if (std::abs(e.r) <= band) {
            near.emplace_back(px, py);
            if (std::abs(e.alongSide) <= halfSide[e.side] - band)
                ++ownPoints[e.side];
        }
    }
    return std::all_of(std::begin(ownPoints), std::end(ownPoints),
                       [](std::size_t count) { return count >= kLeastPointsPerSide; });
}

// The diagonal of the inverse of the normal matrix, a column at a time; false when singular.
bool inverseDiagonal(const Normal& m, Row& diagonal) {
    for (int c = 0; c < kParameters; ++c) {
        Normal unit = m;
        for (int r = 0; r < kParameters; ++r)
            unit[r][kParameters] = r == c ? 1.0 : 0.0;
        Row column{};
        if (!solve(unit, column))
            return false;
        diagonal[c] = column[c];
    }
    return true;
}

} // namespace

SlotOutlineResidual _slotOutlineResidual(const SlotRectangle& q, double px, double py) {
    const Residual e = residualOf(q, px, py);
    SlotOutlineResidual out;
    out.r = e.r;
    std::copy(e.derivatives.begin(), e.derivatives.end(), out.derivatives);
    out.side = e.side;
    return out;
}

std::optional<SlotRectangleErrors> _slotRectangleErrors(const SlotPlanePoints& points, const SlotRectangle& q,
                                                        double band) {
    Normal m{};
    double sumOfSquares = 0.0;
    std::size_t n = 0;
    for (const auto& [px, py] : points) {
        const Residual e = residualOf(q, px, py);
        if (std::abs(e.r) > band)
            continue;
        addToNormal(m, e);
        sumOfSquares += e.r * e.r;
        ++n;
    }
    Row diagonal{};
    if (n <= static_cast<std::size_t>(kParameters) || !inverseDiagonal(m, diagonal))
        return std::nullopt;
    const double variance = sumOfSquares / static_cast<double>(n - kParameters);
    return SlotRectangleErrors{std::sqrt(variance * (diagonal[0] + diagonal[1])),
                               2.0 * std::sqrt(variance * diagonal[3]),
                               2.0 * std::sqrt(variance * diagonal[4])};
}

std::optional<SlotRectangle> _fitSlotRectangle(const SlotPlanePoints& points, const SlotRectangle& start,
                                               double band) {
    std::optional<SlotRectangle> q = start;
    SlotPlanePoints near;
    std::size_t used = 0;
    for (int pass = 0; q && pass < kBandPasses; ++pass) {
        if (!pointsNearOutline(points, *q, band, near))
            return std::nullopt;
        if (near.size() == used)
            break;
        used = near.size();
        q = gaussNewton(near, *q);
    }
    if (!q || !pointsNearOutline(points, *q, band, near))
        return std::nullopt;
    return q;
}

} // namespace ZELM
