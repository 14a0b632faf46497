// The cylinder's start direction from its surface normals: the triangles between a point, the point of
// the next line nearest to it and the point of its own line about as far along, their unit normals'
// scatter, and the scatter's least direction by inverse iteration on its adjugate.
#include "feature/cylinder_start_direction.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "fit/fit_point_walk.h"
#include "fit/matrix_cofactor.h"

namespace ZELM {

namespace {

// Sum of n n^T over the unit normals.
class NormalScatter {
public:
    void add(const MathVector& normal) {
        const double length = normal.length();
        if (!(length > 0.0)) {
            return;
        }
        const MathVector n = normal / length;
        const double c[3] = {n.x, n.y, n.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_[i][j] += c[i] * c[j];
        ++count_;
    }

    // The least direction, or nothing when the scatter does not single one out: fewer than three
    // normals, or its two least spreads too alike (the normals of a plane, or of noise).
    std::optional<MathVector> leastDirection() const {
        if (count_ < 3) {
            return std::nullopt;
        }
        double adjugate[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                adjugate[i][j] = _cofactor(m_, j, i);
        // Start from the adjugate's largest column: the least direction when the scatter is singular.
        MathVector x;
        for (int j = 0; j < 3; ++j) {
            const MathVector column(adjugate[0][j], adjugate[1][j], adjugate[2][j]);
            if (column.length() > x.length())
                x = column;
        }
        if (!(x.length() > 0.0)) {
            return std::nullopt;
        }
        for (int k = 0; k < 8; ++k) {
            x = MathVector(adjugate[0][0] * x.x + adjugate[0][1] * x.y + adjugate[0][2] * x.z,
                           adjugate[1][0] * x.x + adjugate[1][1] * x.y + adjugate[1][2] * x.z,
                           adjugate[2][0] * x.x + adjugate[2][1] * x.y + adjugate[2][2] * x.z);
            x = x / x.length();
        }
        if (!singlesOut(x)) {
            return std::nullopt;
        }
        return x;
    }

private:
    // The least spread (along x) at most half the middle one; the other two follow from the trace and
    // the determinant.
    bool singlesOut(const MathVector& x) const {
        const double c[3] = {x.x, x.y, x.z};
        double least = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                least += c[i] * m_[i][j] * c[j];
        const double trace = m_[0][0] + m_[1][1] + m_[2][2];
        const double sum = trace - least;
        const double product = least > 0.0 ? _determinant3(m_) / least : 0.0;
        const double middle = 0.5 * (sum - std::sqrt(std::max(0.0, sum * sum - 4.0 * product)));
        return middle >= 2.0 * least;
    }

    double m_[3][3] = {};
    unsigned count_ = 0;
};

void selectedPoints(const _ScanLine<double>& line, int minLevel, std::vector<MathVector>& points) {
    points.clear();
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= minLevel) {
            points.push_back(_coordinates(point));
        }
    });
}

// Walks line a; for each of its points the nearest point of line b (lines run the same way, so the
// nearest point moves on with it) and the next point of a at least as far as that one.
void addTriangles(const std::vector<MathVector>& a, const std::vector<MathVector>& b, double reachLimit,
                  NormalScatter& scatter) {
    if (b.empty()) {
        return;
    }
    std::size_t j = 0;
    std::size_t i = 0;
    while (i + 1 < a.size()) {
        while (j + 1 < b.size() && (b[j + 1] - a[i]).length() <= (b[j] - a[i]).length()) {
            ++j;
        }
        const MathVector across = b[j] - a[i];
        const double reach = across.length();
        std::size_t k = i + 1;
        while (k < a.size() && (a[k] - a[i]).length() < reach) {
            ++k;
        }
        if (k == a.size()) {
            return;
        }
        if (reach <= reachLimit) {
            scatter.add((a[k] - a[i]).cross(across));
        }
        i = k;
    }
}

} // namespace

std::optional<MathVector> _cylinderDirectionFromNormals(const _ScanSurface<double>& surface, int minLevel,
                                                        double lineSpacing) {
    NormalScatter scatter;
    std::vector<MathVector> previous;
    std::vector<MathVector> current;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        selectedPoints(line, minLevel, current);
        if (current.empty()) {
            return;
        }
        addTriangles(previous, current, 2.0 * lineSpacing, scatter);
        previous.swap(current);
    });
    return scatter.leastDirection();
}

} // namespace ZELM
