/*
 * Turns mouse drags and arrow keys into rotations that pile up in one orientation quaternion. A
 * drag point is normalised against the window size the renderer writes, then lifted onto the
 * trackball surface, and the rotation from the previous surface point to the current one is
 * multiplied in. Moves count only between mouseDown and mouseUp, and setOrientation replaces
 * whatever the drags and keys built up.
 */
#include "app/render/ball_controller.h"

#include <cmath>

namespace {

// The degree factor the orientation has always been turned with, slightly below pi / 180.
constexpr float kDegree = 0.01745329251994f;

float clampedRadius(float radius) {
    // The negated test also catches NaN, which fails every comparison; 0.05 becomes 0.1 and 2.0
    // becomes 1.0.
    if (!(radius >= 0.1f)) {
        return 0.1f;
    }
    return radius > 1.0f ? 1.0f : radius;
}

// Pixel position to [-1, 1] across a window side; a side of no size (before the first resize) maps
// everything to the centre, so drags then turn nothing instead of producing NaN.
float normalisedCoordinate(float twice, float size) {
    return size > 0.0f ? twice / size : 0.0f;
}

} // namespace

CBallController::CBallController(float radius) : radius_(clampedRadius(radius)) {}

CBallController::NormalisedPoint CBallController::normalise(int x, int y) const {
    const float w = windowWidth;
    const float h = windowHeight;
    // x runs from -1 at the left edge to +1 at the right, and y is flipped so the top is +1; with
    // width 200, x = 150 gives (300 - 200) / 200 = 0.5.
    return {normalisedCoordinate(2.0f * static_cast<float>(x) - w, w),
            normalisedCoordinate(h - 2.0f * static_cast<float>(y), h)};
}

vector3 CBallController::surfacePoint(const NormalisedPoint& p) const {
    const float r2 = radius_ * radius_;
    const float d2 = p.x * p.x + p.y * p.y;
    // Inside d² < r²/2 the point lies on the sphere, outside it on the sheet r²/(2d); at d² = r²/2
    // both give r/√2, so the surface has no step.
    if (d2 < r2 / 2.0f) {
        return {p.x, p.y, std::sqrt(r2 - d2)};
    }
    return {p.x, p.y, r2 / (2.0f * std::sqrt(d2))};
}

quaternion CBallController::rotationBetween(const vector3& from, const vector3& to) const {
    vector3 axis = to.cross(from);
    // The cross product vanishes when both points coincide; the X fallback gives the axis a
    // direction it can be normalised to.
    axis.replaceIfNearZero(vector3::X);
    // Half the chord over the radius is the sine of half the turn angle: a chord equal to the
    // radius gives t = 0.5, h = 30° and a 60° rotation. The clamp keeps asin defined, and the
    // negated test also catches NaN.
    float t = (from - to).length() / (2.0f * radius_);
    if (!(t >= -1.0f)) {
        t = -1.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    const float h = std::asin(t);
    return {std::cos(h), std::sin(h) * axis.normalized()};
}

void CBallController::mouseDown(int x, int y) {
    dragStart_ = normalise(x, y);
    dragging_ = true;
}

void CBallController::mouseMove(int x, int y) {
    // A move without a drag still normalises its point but changes nothing.
    const NormalisedPoint current = normalise(x, y);
    if (!dragging_) {
        return;
    }
    const vector3 a = surfacePoint(dragStart_);
    const vector3 b = surfacePoint(current);
    orientation_ *= rotationBetween(a, b);
    // Moving the start to the current point means each move adds only its own increment.
    dragStart_ = current;
}

void CBallController::mouseUp(int, int) {
    dragging_ = false;
    dragStart_ = {};
}

void CBallController::key(unsigned code) {
    struct KeyStep {
        unsigned code;
        const vector3* axis;
        float sign;
    };
    static const KeyStep steps[] = {
        {37, &vector3::Y, -1.0f}, // left
        {38, &vector3::X, +1.0f}, // up
        {39, &vector3::Y, +1.0f}, // right
        {40, &vector3::X, -1.0f}, // down
    };
    // With the step of 5 degrees theta is about 0.0873 radians.
    const float theta = static_cast<float>(keyStep_) * kDegree;
    for (const KeyStep& step : steps) {
        if (step.code == code) {
            orientation_ *= rotationAbout(*step.axis, step.sign * theta);
            return;
        }
    }
}

ZELM::MathMatrix CBallController::getRotationMatrix() const {
    float m[16];
    orientation_.getRotationMatrix(m);
    return ZELM::MathMatrix(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10],
                            ZELM::MathVector(m[3], m[7], m[11]));
}

void CBallController::setOrientation(double angleX, double angleY) {
    // Assignment discards every rotation from earlier drags and keys.
    orientation_ = rotationAbout(vector3::X, static_cast<float>(angleX) * kDegree);
    orientation_ *= rotationAbout(vector3::Y, static_cast<float>(angleY) * kDegree);
}
