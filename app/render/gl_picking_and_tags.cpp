// Picking a scan point under the mouse and drawing the point tags.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "app/unit_system.h"

using ZELM::MathVector;

namespace {

// Tag lines are drawn in this colour and their coordinate text in green.
constexpr COLORREF kTagColour = rgbColor(240, 0, 120);
constexpr COLORREF kGreen = rgbColor(0, 255, 0);

// Three consecutive doubles per point, since the arrays are tightly packed.
MathVector vertexAt(const std::vector<double>& array, std::size_t i) {
    return MathVector(array[3 * i], array[3 * i + 1], array[3 * i + 2]);
}

} // namespace

std::optional<MathVector> GLDataContainer::pickPoint(int x, int y, MathVector& normal, bool recentre) {
    // No points give the origin rather than no value, and normal is left as it was.
    if (pointCount_ == 0) {
        return MathVector(0.0, 0.0, 0.0);
    }
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];
    // The matrices and viewport are read back from GL, so the pick uses the camera of the last
    // frame drawn and needs the drawing context current.
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    MathVector nearPoint;
    MathVector farPoint;
    // Window depths 0 and 1 give the points of the line of sight on the near and far clipping
    // planes.
    if (gluUnProject(x, y, 0.0, model, projection, viewport, &nearPoint.x, &nearPoint.y, &nearPoint.z) !=
            GL_TRUE ||
        gluUnProject(x, y, 1.0, model, projection, viewport, &farPoint.x, &farPoint.y, &farPoint.z) !=
            GL_TRUE) {
        return std::nullopt; // a singular view: nothing lies under the mouse
    }
    // The line of sight through the far point towards the near one; without a direction (or with NaN)
    // there is no line, and the click must not raise out of the mouse handler.
    const MathVector sight = nearPoint - farPoint;
    const double length = sight.length();
    if (!(length >= ZELM::kNormalisationTolerance)) {
        return std::nullopt;
    }
    const MathVector u = sight / length;

    double best = DBL_MAX;
    MathVector nearest(0.0, 0.0, 0.0);
    for (std::size_t i = 0; i < pointCount_; ++i) {
        const MathVector v = vertexAt(vertices_, i);
        // q is the foot of v on the line of sight; e below is v's distance from it.
        const MathVector q = farPoint + u * (v - farPoint).dot(u);
        // No coordinate difference can exceed the distance, so a point with any difference above
        // the best distance cannot win, and its square root is skipped.
        if (std::abs(q.x - v.x) > best || std::abs(q.y - v.y) > best || std::abs(q.z - v.z) > best) {
            continue;
        }
        const double e = (v - q).length();
        // Using <= lets a later point at an equal distance replace an earlier one.
        if (e <= best) {
            best = e;
            nearest = v;
            normal = vertexAt(normals_, i);
        }
    }
    // With recentre, the picked point becomes the scene centre.
    if (recentre) {
        sceneCentre_ = nearest;
    }
    return nearest;
}

void GLDataContainer::drawPointTags() {
    if (!pointTags_) {
        return;
    }
    const double m = markerLength;
    for (const MeasuredPoint& tag : *pointTags_) {
        const MathVector point = tag.getPoint().getCoordinates();
        // Each tag line points away from the scene centre and is markerLength long. With 5000 and
        // a tag 12000 from the centre, the line ends 5000 out and the text sits 5500 out; a tag at
        // the centre points along +z.
        MathVector d = point - sceneCentre_;
        const double length = d.length();
        if (length < ZELM::kZeroTolerance) {
            d = MathVector(0.0, 0.0, m);
        } else {
            d = (m * d) / length;
        }
        drawLine(point, point + d, kTagColour);
        char text[128];
        // snprintf cuts the text to at most 127 characters.
        std::snprintf(text, sizeof text, "%.3lf, %.3lf, %.3lf", toDisplayUnits(point.x),
                      toDisplayUnits(point.y), toDisplayUnits(point.z));
        drawText(text, point + 1.1 * d, kGreen);
    }
}
