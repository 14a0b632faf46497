// Vertex corner over the scanner's working range: a cube corner at the pose's origin seen near its
// diagonal, faces of 10-60 mm. Truth is the vertex and the mean
// of the unit normals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "bench/accuracy_sweep/working_range.h"
#include "core/geo_plane.h"
#include "feature/feat_vertex_corner.h"
#include "fit/moment_sums.h"
#include "fit/plane_fit.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

namespace {

// A scan of more points is coarsened along its lines: the sweep's time, not the kind, sets the bound.
constexpr double kMostPoints = 1.5e6;

// A cube corner (the targets' corner) seen up to 25 degrees off its diagonal and turned any way about
// the view axis, faces of 10-60 mm (the half width of the scanned square), with the point and line
// spacings of the vertex targets' scans: 20-150 um and 0.1-0.8 mm.
struct Corner {
    testing_support::ThreePlaneVertex shape;
    double offDiagonal;
    double pointSpacing;
    double lineSpacing;
};

Corner drawCorner(RangeDraws& draws) {
    Corner c;
    const double spin = draws.uniform(0.0, 2.0 * std::numbers::pi);
    c.offDiagonal = draws.uniform(0.0, 25.0);
    const double towards = draws.uniform(0.0, 2.0 * std::numbers::pi);
    const MathMatrix view = testing_support::makePose(
        c.offDiagonal * std::cos(towards), c.offDiagonal * std::sin(towards), MathVector(0.0, 0.0, 0.0));
    for (MathVector& n : c.shape.normals) {
        const MathVector spun(n.x * std::cos(spin) - n.y * std::sin(spin),
                              n.x * std::sin(spin) + n.y * std::cos(spin), n.z);
        n = view.apply(spun);
    }
    c.shape.halfWidth = draws.logUniform(10000.0, 60000.0);
    c.lineSpacing = draws.logUniform(100.0, 800.0);
    c.pointSpacing = draws.logUniform(20.0, 150.0);
    const double side = 2.0 * c.shape.halfWidth;
    c.pointSpacing = std::max(c.pointSpacing, side * side / (c.lineSpacing * kMostPoints));
    return c;
}

std::string describeCorner(RangeDraws& draws) {
    const Corner c = drawCorner(draws);
    char text[128];
    std::snprintf(text, sizeof text, "faces %.0f mm, %.0f deg off, spacings %.0f/%.0f um",
                  c.shape.halfWidth / 1000.0, c.offDiagonal, c.pointSpacing, c.lineSpacing);
    return text;
}

// The yardstick: a least-squares plane to each face's points (within 300 um of the true face and
// 600 um clear of the other two, so no edge point is claimed by two faces), the three planes crossed.
std::vector<double> yardstickErrors(const Corner& corner, const _ScanSet<double>& scan,
                                    const MathMatrix& pose) {
    const MathMatrix toPart = pose.inverse();
    _MomentSums sums[3];
    for (const MathVector& world : testing_support::collectPoints(scan)) {
        const MathVector p = toPart.apply(world);
        for (int k = 0; k < 3; ++k) {
            const bool onFace = std::abs(corner.shape.normals[k].dot(p)) <= 300.0;
            const bool clear = std::abs(corner.shape.normals[(k + 1) % 3].dot(p)) > 600.0 &&
                               std::abs(corner.shape.normals[(k + 2) % 3].dot(p)) > 600.0;
            if (onFace && clear)
                sums[k].add(p.x, p.y, p.z);
        }
    }
    MathVector n[3];
    double d[3];
    for (int k = 0; k < 3; ++k) {
        _GeoPlane<double> plane;
        _planeFromMoments(sums[k], plane);
        n[k] = plane.getNormal() / plane.getNormal().length();
        if (n[k].dot(corner.shape.normals[k]) < 0.0)
            n[k] = -n[k];
        d[k] = n[k].dot(plane.getPoint().getCoordinates());
    }
    // Cramer's rule on n[k] . x = d[k].
    const double det = n[0].dot(n[1].cross(n[2]));
    const MathVector vertex =
        (d[0] * n[1].cross(n[2]) + d[1] * n[2].cross(n[0]) + d[2] * n[0].cross(n[1])) / det;
    return {vertex.length(),
            angleDegrees(n[0] + n[1] + n[2],
                         corner.shape.normals[0] + corner.shape.normals[1] + corner.shape.normals[2])};
}

std::vector<double> cornerErrors(const Corner& corner, RangeScan range, bool yardstick) {
    range.options.pointSpacing = corner.pointSpacing;
    range.options.lineSpacing = corner.lineSpacing;
    range.options.gridOffsetX = std::fmod(range.options.gridOffsetX, corner.pointSpacing);
    range.options.gridOffsetY = std::fmod(range.options.gridOffsetY, corner.lineSpacing);
    const auto scan = testing_support::scanThreePlaneVertex(corner.shape, range.options);
    if (yardstick)
        return yardstickErrors(corner, *scan, range.condition.pose);
    const auto result = _FeatVertexCorner<double>().extract(*scan);
    const MathMatrix& pose = range.condition.pose;
    const MathVector outward =
        turned(pose, corner.shape.normals[0] + corner.shape.normals[1] + corner.shape.normals[2]);
    return {(result->getLocation().getCoordinates() - pose.getTranslation()).length(),
            angleDegrees(result->getOrientation(), outward)};
}

} // namespace

KindSweep vertexCornerRangeSweep(bool yardstick) {
    KindSweep sweep;
    sweep.kind = yardstick ? "vertex corner range yard" : "vertex corner range";
    sweep.measures = {{"vertex [um]", 25.0}, {"orientation [deg]", 0.1}};
    sweep.conditions = [] { return rangeConditions(200, 31001, describeCorner); };
    sweep.run = [yardstick](const Condition& condition) {
        return measure([&] {
            RangeDraws draws(condition.seed);
            const RangeScan scan = drawRangeScan(draws, condition.seed);
            return cornerErrors(drawCorner(draws), scan, yardstick);
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
