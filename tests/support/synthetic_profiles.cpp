/*
 * Turns xz polylines with rounded inner vertices into height fields that do not vary with y, and
 * scans them. profileHeight first asks each inner vertex whether x lies on its fillet arc, then
 * falls back to the straight segment that holds x. The segment search needs vertices in increasing
 * x, which is why mirrored reverses them after reflecting. The corner, step and edge builders only
 * fill a Profile's vertices and visible range for scanProfile.
 */
#include "tests/support/synthetic_profiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "tests/support/height_field_scan.h"

namespace ZELM::testing_support {
namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

struct Direction2 {
    double x;
    double z;
};

Direction2 unitFrom(const ProfileVertex& a, const ProfileVertex& b) {
    const double dx = b.x - a.x;
    const double dz = b.z - a.z;
    const double length = std::hypot(dx, dz);
    return {dx / length, dz / length};
}

// The height on the arc that rounds inner vertex j, when x falls between its tangent points.
std::optional<double> filletHeight(const Profile& profile, std::size_t j, double x) {
    const double r = profile.filletRadius;
    const ProfileVertex& v = profile.vertices[j];
    const Direction2 d1 = unitFrom(profile.vertices[j - 1], v);
    const Direction2 d2 = unitFrom(v, profile.vertices[j + 1]);
    // turn is the angle between the incoming and outgoing directions. The clamp keeps acos in its
    // domain. A vertex that goes straight on, or a zero radius, gets no arc.
    const double turn = std::acos(std::clamp(d1.x * d2.x + d1.z * d2.z, -1.0, 1.0));
    if (!(r > 0.0) || turn < 1e-12)
        return std::nullopt;
    // The tangent points lie r tan(turn / 2) from the vertex along each segment. For a 90-degree
    // turn with r = 500 they are 500 away, and x must fall between them.
    const double tangentLength = r * std::tan(turn / 2.0);
    const double from = v.x - tangentLength * d1.x;
    const double to = v.x + tangentLength * d2.x;
    if (x < from || x > to)
        return std::nullopt;
    // The centre lies on the inner side of the turn, along the bisector.
    Direction2 inner{d2.x - d1.x, d2.z - d1.z};
    const double innerLength = std::hypot(inner.x, inner.z);
    inner = {inner.x / innerLength, inner.z / innerLength};
    // The centre lies r / cos(turn / 2) from the vertex along the bisector. For 90 degrees and r =
    // 500 that is about 707.
    const double centreDistance = r / std::cos(turn / 2.0);
    const double cx = v.x + centreDistance * inner.x;
    const double cz = v.z + centreDistance * inner.z;
    const double root = std::sqrt(std::max(0.0, r * r - (x - cx) * (x - cx)));
    // A centre below the vertex means a convex corner, which takes the arc's upper half. A centre
    // above it means a concave corner, which takes the lower half.
    return cz < v.z ? cz + root : cz - root;
}

// Straight-line interpolation through a and b. It divides by b.x - a.x, so a and b must differ in
// x.
double linearHeight(const ProfileVertex& a, const ProfileVertex& b, double x) {
    return a.z + (b.z - a.z) * (x - a.x) / (b.x - a.x);
}

std::vector<ProfileVertex> mirrored(std::vector<ProfileVertex> vertices, double about) {
    for (ProfileVertex& v : vertices)
        v.x = 2.0 * about - v.x;
    std::reverse(vertices.begin(), vertices.end());
    return vertices;
}

} // namespace

double profileHeight(const Profile& profile, double x) {
    const std::vector<ProfileVertex>& v = profile.vertices;
    // Vertices are tried in order, so if two arcs both cover x, the lower-index vertex wins.
    for (std::size_t j = 1; j + 1 < v.size(); ++j)
        if (const std::optional<double> z = filletHeight(profile, j, x))
            return *z;
    std::size_t segment = 0;
    // The search never passes the last segment, and the first is used for x before it. So x beyond
    // either end follows the end segment on out.
    while (segment + 2 < v.size() && x > v[segment + 1].x)
        ++segment;
    return linearHeight(v[segment], v[segment + 1], x);
}

std::unique_ptr<_ScanSet<double>> scanProfile(const Profile& profile, const ScanOptions& options) {
    const auto height = [&](double x, double) -> std::optional<double> {
        // Outside the visible range the scanner sees no sample, which leaves that part of each
        // line empty.
        if (x < profile.seenFrom || x > profile.seenTo)
            return std::nullopt;
        return profileHeight(profile, x);
    };
    return scanHeightField(profile.halfWidth, height, options);
}

Profile cornerProfile(double slope1Degrees, double slope2Degrees, double halfWidth) {
    Profile profile;
    profile.halfWidth = halfWidth;
    // Both faces fall away from the corner. With halfWidth 20000 and a 45-degree slope, the far
    // vertex sits at z = -20000.
    profile.vertices = {{-halfWidth, -halfWidth * std::tan(radians(slope1Degrees))},
                        {0.0, 0.0},
                        {halfWidth, -halfWidth * std::tan(radians(slope2Degrees))}};
    return profile;
}

ProfileVertex stepLowerCorner(const StepShape& shape) {
    // The middle face falls depth over depth / tan(slope) in x. With depth 10000 at 70 degrees the
    // corner lands at about x = 3640, z = -10000.
    return {shape.depth / std::tan(radians(shape.middleSlopeDegrees)), -shape.depth};
}

Profile stepProfile(const StepShape& shape) {
    const double w = shape.halfWidth;
    const ProfileVertex lower = stepLowerCorner(shape);
    Profile profile;
    profile.halfWidth = w;
    profile.filletRadius = shape.filletRadius;
    // The outer vertices reach 2w past their corners, so the end faces span the square even though
    // the lower corner sits off-centre. A tilt raises each far vertex by 2w tan(tilt).
    profile.vertices = {{-2.0 * w, 2.0 * w * std::tan(radians(shape.tilt1Degrees))},
                        {0.0, 0.0},
                        lower,
                        {lower.x + 2.0 * w, lower.z + 2.0 * w * std::tan(radians(shape.tilt2Degrees))}};
    return profile;
}

Profile edgeProfile(const EdgeShape& shape) {
    const double e = shape.edgeX;
    // Built for a sheet on the +x side, then mirrored.
    std::vector<ProfileVertex> vertices;
    Profile profile;
    profile.halfWidth = shape.halfWidth;
    switch (shape.beyond) {
    case EdgeBeyond::Air:
        // Two vertices one unit apart fix the sheet's line, and the last segment carries it on.
        // The cut at the edge comes from seenFrom or seenTo below.
        vertices = {{e, 0.0}, {e + 1.0, 0.0}};
        break;
    case EdgeBeyond::Floor:
        // The floor joins the sheet through a wall one unit wide in x just before the edge.
        vertices = {{e - 2.0, -shape.floorDepth}, {e - 1.0, -shape.floorDepth}, {e, 0.0}, {e + 1.0, 0.0}};
        break;
    case EdgeBeyond::Bent:
        // The flange falls tan(bend) over one unit of x before the edge, so it leaves the sheet at
        // bendDegrees.
        vertices = {{e - 1.0, -std::tan(radians(shape.bendDegrees))}, {e, 0.0}, {e + 1.0, 0.0}};
        break;
    }
    if (shape.sheetSide >= 0) {
        profile.vertices = vertices;
        if (shape.beyond == EdgeBeyond::Air)
            profile.seenFrom = e;
    } else {
        // Mirroring about the edge moves the sheet to the -x side. For Air, the visible range is
        // then cut with seenTo instead of seenFrom.
        profile.vertices = mirrored(vertices, e);
        if (shape.beyond == EdgeBeyond::Air)
            profile.seenTo = e;
    }
    return profile;
}

} // namespace ZELM::testing_support
