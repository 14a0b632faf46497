/*
 * Turns a triangle mesh into a synthetic line scan seen from one direction. rasterize projects
 * every vertex into a frame of line axis, cross axis and depth, and keeps the nearest triangle and
 * its depth for each sample of a regular grid. scanMesh walks that grid row by row, drops empty
 * and grazing samples, adds seeded depth noise along the view, and makes each non-empty row one
 * scan line. lineSpacingFor runs the same rasterisation at a fixed line spacing to pick the
 * spacing that gives about a wanted point count.
 */
#include "bench/mesh_line_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <Eigen/Geometry>

#include "bench/data/bunny_mesh.h"
#include "core/scan_frame.h"

namespace ZELM::bench_support {

namespace {

// Upper bound on |cos| between a face normal and the view direction; faces seen more edge-on than
// this give no points.
constexpr double kGrazing = 0.1;

// Depth and face of the nearest hit of every sample of a view's grid.
struct DepthGrid {
    // Grid origin on the u and v axes, taken from the lowest projected vertex coordinates, so
    // sample (i, j) sits at u0 + i·pointSpacing, v0 + j·lineSpacing.
    double u0 = 0.0, v0 = 0.0;
    int columns = 0, rows = 0;
    // Row-major at j·columns + i; infinity and -1 mark samples no triangle covers.
    std::vector<double> depth;
    std::vector<int> face;
};

DepthGrid rasterize(const Mesh& mesh, const MeshView& view) {
    const Eigen::Vector3d d = view.direction.normalized();
    const Eigen::Vector3d u = view.lineAxis.normalized();
    const Eigen::Vector3d v = d.cross(u);
    // v = d × u is perpendicular to both axes only when d and u are perpendicular, as viewFrom
    // makes them.
    std::vector<Eigen::Vector3d> projected; // (u, v, depth)
    Eigen::Vector3d low = Eigen::Vector3d::Constant(std::numeric_limits<double>::infinity());
    Eigen::Vector3d high = -low;
    for (const Eigen::Vector3d& p : mesh.vertices) {
        projected.emplace_back(p.dot(u), p.dot(v), p.dot(d));
        low = low.cwiseMin(projected.back());
        high = high.cwiseMax(projected.back());
    }
    DepthGrid grid;
    grid.u0 = low.x();
    grid.v0 = low.y();
    // The +1 keeps the sample at the far edge: a span of 1000 at spacing 50 gives 21 columns.
    grid.columns = static_cast<int>((high.x() - low.x()) / view.pointSpacing) + 1;
    grid.rows = static_cast<int>((high.y() - low.y()) / view.lineSpacing) + 1;
    const std::size_t cells = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
    grid.depth.assign(cells, std::numeric_limits<double>::infinity());
    grid.face.assign(cells, -1);
    for (std::size_t f = 0; f < mesh.triangles.size(); ++f) {
        const auto& t = mesh.triangles[f];
        const Eigen::Vector3d& a = projected[static_cast<std::size_t>(t[0])];
        const Eigen::Vector3d& b = projected[static_cast<std::size_t>(t[1])];
        const Eigen::Vector3d& c = projected[static_cast<std::size_t>(t[2])];
        // Twice the signed projected area, whose sign follows the winding. Dividing the weights by
        // it makes them non-negative inside the triangle for either winding. A zero area is a
        // triangle seen edge-on, which covers no sample.
        const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        if (area == 0.0) {
            continue;
        }
        // Only samples inside the triangle's bounding box are tested: ceil and floor keep the
        // index range inside the box, and the clamps keep it inside the grid.
        const int i0 = std::max(
            0, static_cast<int>(std::ceil((std::min({a.x(), b.x(), c.x()}) - grid.u0) / view.pointSpacing)));
        const int i1 = std::min(
            grid.columns - 1,
            static_cast<int>(std::floor((std::max({a.x(), b.x(), c.x()}) - grid.u0) / view.pointSpacing)));
        const int j0 = std::max(
            0, static_cast<int>(std::ceil((std::min({a.y(), b.y(), c.y()}) - grid.v0) / view.lineSpacing)));
        const int j1 = std::min(
            grid.rows - 1,
            static_cast<int>(std::floor((std::max({a.y(), b.y(), c.y()}) - grid.v0) / view.lineSpacing)));
        for (int j = j0; j <= j1; ++j) {
            const double y = grid.v0 + j * view.lineSpacing;
            for (int i = i0; i <= i1; ++i) {
                const double x = grid.u0 + i * view.pointSpacing;
                // Barycentric weights from the signed areas of the sub-triangles.
                const double wa = ((b.x() - x) * (c.y() - y) - (c.x() - x) * (b.y() - y)) / area;
                const double wb = ((c.x() - x) * (a.y() - y) - (a.x() - x) * (c.y() - y)) / area;
                const double wc = 1.0 - wa - wb;
                // A sample on an edge has a zero weight and is kept, so adjacent triangles can
                // both claim it; the depth test keeps the first unless the other is nearer.
                if (wa < 0.0 || wb < 0.0 || wc < 0.0) {
                    continue;
                }
                const double depth = wa * a.z() + wb * b.z() + wc * c.z();
                const std::size_t cell =
                    static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.columns) +
                    static_cast<std::size_t>(i);
                // Depth grows along the view direction, so the smallest depth is the surface
                // nearest the viewer.
                if (depth < grid.depth[cell]) {
                    grid.depth[cell] = depth;
                    grid.face[cell] = static_cast<int>(f);
                }
            }
        }
    }
    return grid;
}

bool grazing(const Mesh& mesh, int face, const Eigen::Vector3d& direction) {
    const auto& t = mesh.triangles[static_cast<std::size_t>(face)];
    const Eigen::Vector3d& a = mesh.vertices[static_cast<std::size_t>(t[0])];
    const Eigen::Vector3d normal = (mesh.vertices[static_cast<std::size_t>(t[1])] - a)
                                       .cross(mesh.vertices[static_cast<std::size_t>(t[2])] - a);
    // Faces reaching here passed the nonzero projected area test, so their 3D normal has a length
    // to normalise.
    return std::abs(normal.normalized().dot(direction)) < kGrazing;
}

} // namespace

Mesh bunny(double scale) {
    Mesh mesh;
    for (const auto& p : bunny_mesh::kPositions) {
        // Every coordinate is scaled about the origin.
        mesh.vertices.emplace_back(p[0] * scale, p[1] * scale, p[2] * scale);
    }
    for (const auto& c : bunny_mesh::kCells) {
        mesh.triangles.push_back({c[0], c[1], c[2]});
    }
    return mesh;
}

MeshView viewFrom(double azimuthDegrees, double downDegrees) {
    const double a = azimuthDegrees * std::numbers::pi / 180.0;
    const double e = downDegrees * std::numbers::pi / 180.0;
    MeshView view;
    // Azimuth turns the view about y and downDegrees tilts it downward; at 0 and 0 it looks along
    // -z with lines along +x. lineAxis stays horizontal and perpendicular to direction for every
    // angle.
    view.direction = Eigen::Vector3d(-std::sin(a) * std::cos(e), -std::sin(e), -std::cos(a) * std::cos(e));
    view.lineAxis = Eigen::Vector3d(std::cos(a), 0.0, -std::sin(a));
    return view;
}

std::unique_ptr<_ScanSet<double>> scanMesh(const Mesh& mesh, const MeshView& view) {
    const DepthGrid grid = rasterize(mesh, view);
    const Eigen::Vector3d d = view.direction.normalized();
    const Eigen::Vector3d u = view.lineAxis.normalized();
    const Eigen::Vector3d v = d.cross(u);
    // Seeded from the view, so the same mesh and view give the same noise on each call.
    std::mt19937_64 engine(view.seed);
    std::normal_distribution<double> noise(0.0, view.noiseSigma);
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto* surface = new _ScanSurface<double>();
    set->surfaces.push_back(surface);
    std::vector<Eigen::Vector3d> line;
    for (int j = 0; j < grid.rows; ++j) {
        line.clear();
        for (int i = 0; i < grid.columns; ++i) {
            const std::size_t cell = static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.columns) +
                                     static_cast<std::size_t>(i);
            // Skipped samples leave no gap marker: a row holds only its hit points, in order of
            // increasing u.
            if (grid.face[cell] < 0 || grazing(mesh, grid.face[cell], d)) {
                continue;
            }
            // Noise moves each point along the view ray only, keeping its u and v on the grid.
            const double depth = grid.depth[cell] + noise(engine);
            line.push_back((grid.u0 + i * view.pointSpacing) * u + (grid.v0 + j * view.lineSpacing) * v +
                           depth * d);
        }
        // Rows with no hit make no frame, so the frame count can be below grid.rows.
        if (line.empty()) {
            continue;
        }
        auto* scanLine = new _ScanLine<double>(static_cast<unsigned>(line.size()));
        for (std::size_t k = 0; k < line.size(); ++k) {
            scanLine->points[k]->position().setCoordinates(line[k].x(), line[k].y(), line[k].z());
        }
        auto* frame = new _ScanFrame<double>();
        frame->setScanLine(scanLine);
        surface->addFrame(frame);
    }
    return set;
}

double lineSpacingFor(const Mesh& mesh, MeshView view, double points) {
    // The view is a copy, so the caller's spacing is untouched. At fixed point spacing the point
    // count scales inversely with line spacing: 20,000 seen samples at 500 and a wish for 200,000
    // points give 500 × 20,000 / 200,000 = 50.
    view.lineSpacing = 500.0;
    const DepthGrid grid = rasterize(mesh, view);
    const Eigen::Vector3d d = view.direction.normalized();
    double seen = 0.0;
    for (const int face : grid.face) {
        if (face >= 0 && !grazing(mesh, face, d)) {
            seen += 1.0;
        }
    }
    return view.lineSpacing * seen / points;
}

} // namespace ZELM::bench_support
