#pragma once

#include "app/render/unit_quaternion.h"
#include "core/math_matrix.h"

// The viewing orientation, turned by mouse drags over a virtual trackball (a sphere in the middle of
// the window that becomes a hyperbolic sheet towards the edges) and by fixed steps from the arrow keys.
// Single-precision throughout, as the orientation has always been kept.
class CBallController {
public:
    // Radius in normalised window units, clamped to [0.1, 1] (NaN becomes 0.1).
    explicit CBallController(float radius);
    virtual ~CBallController() = default;

    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    // Virtual key codes 37 to 40 (left, up, right, down); others do nothing.
    void key(unsigned code);

    ZELM::MathMatrix getRotationMatrix() const;
    // Rotation about X by the first angle, then about Y by the second (degrees).
    void setOrientation(double angleX, double angleY);

    const unitquaternion& getOrientation() const { return orientation_; }
    float getRadius() const { return radius_; }
    bool isDragging() const { return dragging_; }

    // Client size in pixels, written by the renderer on every resize.
    float windowWidth = 0.0f;
    float windowHeight = 0.0f;

private:
    struct NormalisedPoint {
        float x = 0.0f;
        float y = 0.0f;
    };

    NormalisedPoint normalise(int x, int y) const;
    vector3 surfacePoint(const NormalisedPoint& p) const;
    quaternion rotationBetween(const vector3& from, const vector3& to) const;

    unitquaternion orientation_;
    float radius_;
    NormalisedPoint dragStart_;
    bool dragging_ = false;
    int keyStep_ = 5; // degrees
};
