#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/math_vector.h"

namespace ZELM::testing {

using Points = std::vector<MathVector>;
using Lines = std::vector<Points>;

// An orthonormal frame tilted about two axes, so that no fitted shape lines up with the world axes.
struct TiltedFrame {
    MathVector origin, u, v, w; // w is the normal of the u-v plane

    static TiltedFrame make(const MathVector& origin, double tiltA, double tiltB) {
        const double ca = std::cos(tiltA), sa = std::sin(tiltA), cb = std::cos(tiltB), sb = std::sin(tiltB);
        // Rotation about x by a, then about z by b.
        const MathVector u(cb, sb, 0.0);
        const MathVector v(-sb * ca, cb * ca, sa);
        const MathVector w(sb * sa, -cb * sa, ca);
        return {origin, u, v, w};
    }

    MathVector at(double a, double b, double c = 0.0) const { return origin + u * a + v * b + w * c; }
};

// Gaussian noise from a fixed seed, so that every run sees the same points.
class Noise {
public:
    explicit Noise(double sigma, unsigned seed = 20261214u) : sigma_(sigma), engine_(seed) {}
    double next() { return sigma_ == 0.0 ? 0.0 : normal_(engine_) * sigma_; }
    MathVector along(const MathVector& direction) { return direction * next(); }

private:
    double sigma_;
    std::mt19937_64 engine_;
    std::normal_distribution<double> normal_{0.0, 1.0};
};

// Scan lines across a plane patch: `lines` lines of `perLine` points, spacing in micrometres.
inline Lines planeLines(const TiltedFrame& f, int lines, int perLine, double spacing,
                        Noise noise = Noise(0.0)) {
    Lines result;
    for (int l = 0; l < lines; ++l) {
        Points line;
        for (int i = 0; i < perLine; ++i)
            line.push_back(f.at(i * spacing, l * spacing) + noise.along(f.w));
        result.push_back(line);
    }
    return result;
}

// Points along the frame's u axis, offset by noise across it.
inline Points linePoints(const TiltedFrame& f, int count, double spacing, Noise noise = Noise(0.0)) {
    Points line;
    for (int i = 0; i < count; ++i)
        line.push_back(f.at(i * spacing, noise.next(), noise.next()));
    return line;
}

// Points on a circle of the frame's u-v plane about its origin, from angle `start` over `span` radians.
inline Points circlePoints(const TiltedFrame& f, double radius, int count, double start, double span,
                           Noise noise = Noise(0.0)) {
    Points line;
    for (int i = 0; i < count; ++i) {
        const double a = start + span * i / count;
        const double r = radius + noise.next();
        line.push_back(f.at(r * std::cos(a), r * std::sin(a)));
    }
    return line;
}

// Parallel scan lines over a sphere about `centre`, the way a line scanner sees a ball: planes of
// constant x cut circles, sampled between the polar angles 0 and maxPolar (measured from +z).
inline Lines sphereLines(const MathVector& centre, double radius, int lines, int perLine, double maxPolar,
                         Noise noise = Noise(0.0)) {
    Lines result;
    const double reach = radius * std::sin(maxPolar);
    for (int l = 0; l < lines; ++l) {
        const double x = -reach + 2.0 * reach * (l + 0.5) / lines;
        const double ring = std::sqrt(radius * radius - x * x);
        Points line;
        for (int i = 0; i < perLine; ++i) {
            const double a = -std::numbers::pi / 2 + std::numbers::pi * (i + 0.5) / perLine;
            MathVector direction(x, ring * std::sin(a), ring * std::cos(a));
            direction = direction / radius;
            if (std::acos(direction.z) > maxPolar)
                continue;
            line.push_back(centre + direction * (radius + noise.next()));
        }
        if (!line.empty())
            result.push_back(line);
    }
    return result;
}

} // namespace ZELM::testing
