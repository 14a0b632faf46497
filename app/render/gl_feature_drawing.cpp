// Glyphs of the displayed features and the links between measured pairs.
#include <cmath>
#include <cstring>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "app/render/gl_state_guards.h"
#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "feature/feat_common.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"

using ZELM::_FeatCommon;
using ZELM::_GeoPoint;
using ZELM::MathVector;

namespace {

using Feature = _FeatCommon<double>;

// Colours of the glyphs: green for most lines and arcs, red for the sphere's circle about x, and
// magenta for a line range's own line.
constexpr COLORREF kGreen = rgbColor(0, 255, 0);
constexpr COLORREF kRed = rgbColor(255, 0, 0);
constexpr COLORREF kMagenta = rgbColor(255, 0, 255);
// 2π, π/2 and 3π/2 in radians, the bounds of the full circles and of the round slot's half
// circles.
constexpr double kFullTurn = 6.283185307179586;
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kThreeQuarterTurns = 4.71238898038469;
// About 17 degrees; below it, axisAwayFrom and arcReference swap in another axis.
constexpr double kFrameAngleLimit = 0.3; // radians between the arc's normal and its reference

using GlyphRoutine = void (GLDataContainer::*)(const Feature&);

// A table entry: a feature key and the member routine that draws records carrying it.
struct Glyph {
    const char* key;
    GlyphRoutine draw;
};

// The record's location as a plain vector, so offsets along its orientation and direction can be
// added to it.
MathVector locationOf(const Feature& f) {
    return f.getLocation().getCoordinates();
}

// b x a normalised; a side that does not exist (direction along the orientation) collapses to zero,
// so the glyph degenerates to its lines along the direction instead of failing.
MathVector sideVector(const MathVector& a, const MathVector& b) {
    const MathVector side = a.cross(b);
    const double length = side.length();
    // The negated comparison also sends a NaN length to the zero vector.
    if (!(length >= ZELM::kZeroTolerance)) {
        return MathVector(0.0, 0.0, 0.0);
    }
    return side / length;
}

// An axis not near the normal: y unless the normal lies within the angle limit of it, then x.
MathVector axisAwayFrom(const MathVector& normal) {
    const MathVector y(0.0, 1.0, 0.0);
    return normal.angle(y) > kFrameAngleLimit ? y : MathVector(1.0, 0.0, 0.0);
}

// The frame's x axis: the reference unless it lies within the angle limit of the normal.
MathVector arcReference(const MathVector& normal, const MathVector& reference) {
    return normal.angle(reference) > kFrameAngleLimit ? reference : axisAwayFrom(normal);
}

// Column-major 4x4 of the rigid transform, for glMultMatrixd.
void toColumnMajor(const ZELM::MathMatrix& m, GLdouble out[16]) {
    // m is indexed [row][col], so element (row, col) lands at 4·col + row; for example, row 1 of
    // column 3 goes to out[13].
    for (unsigned col = 0; col < 4; ++col) {
        for (unsigned row = 0; row < 4; ++row) {
            out[4 * col + row] = m[row][col];
        }
    }
}

// The arc's local frame mapped into the scene, column-major. A reference opposite the normal spans no
// plane with it, so the axis away from the normal stands in; a normal of no length gives no frame.
bool arcFrame(const _GeoPoint<double>& centre, const MathVector& normal, const MathVector& reference,
              GLdouble localToScene[16]) {
    // The outer try turns a failure of the retry or of the inversion into false, and drawArc then
    // draws only the centre mark.
    try {
        ZELM::MathMatrix toLocal;
        try {
            // glMultMatrixd below applies the inverse to vertices given in local coordinates, so
            // this matrix maps scene coordinates into the arc's frame.
            toLocal = ZELM::_frameTransform(centre, normal, arcReference(normal, reference));
        } catch (const ZELM::ERVException&) {
            toLocal = ZELM::_frameTransform(centre, normal, axisAwayFrom(normal));
        }
        toColumnMajor(toLocal.inverse(), localToScene);
        return true;
    } catch (const ZELM::ERVException&) {
        return false;
    }
}

// Only holes, spheres and vertex corners give their location. Every other record gives the origin,
// so a link to one of them runs to the coordinate origin.
MathVector centreOf(const Feature& f) {
    const std::string& key = f.getKey();
    if (key == ZELM::FeatKey::Hole || key == ZELM::FeatKey::Sphere || key == ZELM::FeatKey::VertexCorner) {
        return locationOf(f);
    }
    return MathVector(0.0, 0.0, 0.0);
}

} // namespace

// A null pointer is dropped, so every stored record can be dereferenced by the drawing routines.
void GLDataContainer::addFeature(std::unique_ptr<Feature> feature) {
    if (feature) {
        features_.push_back(std::move(feature));
    }
}

void GLDataContainer::clearFeatures() {
    features_.clear();
}

// Glyphs are drawn first, then the pair links; with no records nothing is drawn.
void GLDataContainer::drawFeatures() {
    if (features_.empty()) {
        return;
    }
    drawFeature(features_);
    drawFeatureLinks();
}

void GLDataContainer::drawFeature(const FeatureList& features) {
    // Keys are compared in table order and the first match wins. Corner and STypeCorner share one
    // routine, as do Edge and FixtureEdge. Any key not listed, VertexCorner among them, gets only
    // its orientation line.
    static const Glyph glyphs[] = {
        {ZELM::FeatKey::Hole, &GLDataContainer::drawHole},
        {ZELM::FeatKey::RoundSlot, &GLDataContainer::drawRoundSlot},
        {ZELM::FeatKey::SquareSlot, &GLDataContainer::drawSquareSlot},
        {ZELM::FeatKey::Corner, &GLDataContainer::drawCorner},
        {ZELM::FeatKey::STypeCorner, &GLDataContainer::drawCorner},
        {ZELM::FeatKey::Edge, &GLDataContainer::drawEdge},
        {ZELM::FeatKey::FixtureEdge, &GLDataContainer::drawEdge},
        {ZELM::FeatKey::Cylinder, &GLDataContainer::drawCylinder},
        {ZELM::FeatKey::Sphere, &GLDataContainer::drawSphere},
        {ZELM::FeatKey::GapFlush, &GLDataContainer::drawGapFlush},
        {ZELM::FeatKey::MinRange, &GLDataContainer::drawMinRange},
        {ZELM::FeatKey::LineRange, &GLDataContainer::drawLineRange},
    };
    for (const auto& feature : features) {
        GlyphRoutine routine = &GLDataContainer::drawOrientationOnly;
        for (const Glyph& glyph : glyphs) {
            if (feature->getKey() == glyph.key) {
                routine = glyph.draw;
                break;
            }
        }
        (this->*routine)(*feature);
    }
}

void GLDataContainer::drawFeatureLinks() {
    // The test i + 1 < size keeps the loop to whole pairs: five records give links 1–2 and 3–4 and
    // leave the fifth unlinked, and zero records end the loop at once without unsigned underflow.
    for (std::size_t i = 0; i + 1 < features_.size(); i += 2) {
        drawLine(centreOf(*features_[i]), centreOf(*features_[i + 1]), kGreen);
    }
}

void GLDataContainer::drawArc(const _GeoPoint<double>& centre, const MathVector& normal,
                              const MathVector& reference, double radius, double start, double end,
                              COLORREF colour) {
    // This colour also colours the arc, since nothing between the centre mark and the line strip
    // changes it.
    const auto rgb = colorToRgb(colour);
    glColor3d(rgb[0], rgb[1], rgb[2]);
    glBegin(GL_POINTS);
    glVertex3d(centre.x(), centre.y(), centre.z());
    glEnd();

    GLdouble localToScene[16];
    if (!arcFrame(centre, normal, reference, localToScene)) {
        return; // a record without a usable normal keeps its centre mark only
    }
    // The guard pushes the modelview matrix so the frame applies to this arc only, and pops it on
    // every return.
    const GLMatrixGuard matrix(GL_MODELVIEW);
    glMultMatrixd(localToScene);
    // Thirty-two steps run from start to end in the local z = 0 plane, with angle 0 along the
    // frame's x axis. The 0.001 slack lets the last angle through despite rounding, so a full turn
    // gives 33 vertices and closes the circle.
    const double step = (end - start) * 0.03125;
    glBegin(GL_LINE_STRIP);
    for (double a = start; a < end + 0.001; a += step) {
        glVertex3d(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    glEnd();
}

void GLDataContainer::drawHole(const Feature& f) {
    // The key chose this routine, but a record of another type falls back to the orientation line
    // instead of reading a radius it lacks.
    const auto* hole = dynamic_cast<const ZELM::_FeatHole<double>*>(&f);
    if (!hole) {
        return drawOrientationOnly(f);
    }
    // The circle lies in the plane normal to the orientation. The x axis only fixes where angle 0
    // starts, and arcReference swaps it for y when the orientation lies near x.
    drawArc(f.getLocation(), f.getOrientation(), MathVector(1.0, 0.0, 0.0), hole->getRadius(), 0.0, kFullTurn,
            kGreen);
    // Unlike the other glyphs, this label line scales with markerLength.
    drawLabelledLine("Hole", locationOf(f), markerLength * f.getOrientation(), kGreen);
}

void GLDataContainer::drawRoundSlot(const Feature& f) {
    const auto* slot = dynamic_cast<const ZELM::_FeatRoundSlot<double>*>(&f);
    if (!slot) {
        return drawOrientationOnly(f);
    }
    const MathVector p = locationOf(f);
    const MathVector& n = f.getOrientation();
    const MathVector d = f.getDirection();
    const double r = slot->getRadius();
    // o is the offset from the slot's centre to each end circle's centre. Length 20 and radius 4
    // give o = 6, so c1 and c2 lie 6 either side of p along d, and the ends reach 10 out.
    const double o = slot->getLength() / 2.0 - r;
    const MathVector c1 = p + o * d;
    const MathVector c2 = p - o * d;
    const MathVector e = sideVector(d, n);
    // Angles are measured from d, so c1's half circle spans −90° to 90° round the end facing +d,
    // and c2's spans 90° to 270° round the end facing −d. The two lines at ±r along e close the
    // outline.
    drawArc(c1, n, d, r, -kQuarterTurn, kQuarterTurn, kGreen);
    drawArc(c2, n, d, r, kQuarterTurn, kThreeQuarterTurns, kGreen);
    drawLine(c1 + r * e, c2 + r * e, kGreen);
    drawLine(c1 - r * e, c2 - r * e, kGreen);
}

void GLDataContainer::drawSquareSlot(const Feature& f) {
    const auto* slot = dynamic_cast<const ZELM::_FeatSquareSlot<double>*>(&f);
    if (!slot) {
        return drawOrientationOnly(f);
    }
    const MathVector p = locationOf(f);
    const MathVector d = f.getDirection();
    const MathVector e = sideVector(d, f.getOrientation());
    // a and b are the midpoints of the two ends. Adding and subtracting w, half the width across
    // e, gives the four corners, which are joined in order round the rectangle.
    const MathVector a = p + (slot->getLength() / 2.0) * d;
    const MathVector b = p - (slot->getLength() / 2.0) * d;
    const MathVector w = (slot->getWidth() / 2.0) * e;
    drawLine(a + w, a - w, kGreen);
    drawLine(a - w, b - w, kGreen);
    drawLine(b - w, b + w, kGreen);
    drawLine(b + w, a + w, kGreen);
}

void GLDataContainer::drawCorner(const Feature& f) {
    const MathVector p = locationOf(f);
    const MathVector d = f.getDirection();
    // Fixed lengths are used here, unlike drawHole: a 5000 line along the orientation, and a 5000
    // bar along the direction centred on p.
    drawLine(p, p + 5000.0 * f.getOrientation(), kGreen);
    drawLine(p + 2500.0 * d, p - 2500.0 * d, kGreen);
}

void GLDataContainer::drawEdge(const Feature& f) {
    const MathVector p = locationOf(f);
    drawLine(p, p + 5000.0 * f.getOrientation(), kGreen);
    // Both lines start at the location and run 5000, one along the orientation and one along the
    // direction.
    drawLine(p, p + 5000.0 * f.getDirection(), kGreen);
}

void GLDataContainer::drawCylinder(const Feature& f) {
    const auto* cylinder = dynamic_cast<const ZELM::_FeatCylinder<double>*>(&f);
    if (!cylinder) {
        return drawOrientationOnly(f);
    }
    const MathVector d = f.getDirection();
    // The cylinder's circle lies about its direction, not its orientation, and its axis line runs
    // 10000 from the location.
    drawArc(f.getLocation(), d, MathVector(1.0, 0.0, 0.0), cylinder->getRadius(), 0.0, kFullTurn, kGreen);
    drawLine(locationOf(f), locationOf(f) + 10000.0 * d, kGreen);
}

void GLDataContainer::drawSphere(const Feature& f) {
    const auto* sphere = dynamic_cast<const ZELM::_FeatSphere<double>*>(&f);
    if (!sphere) {
        return drawOrientationOnly(f);
    }
    const double r = sphere->getRadius();
    const MathVector x(1.0, 0.0, 0.0);
    const MathVector y(0.0, 1.0, 0.0);
    const MathVector z(0.0, 0.0, 1.0);
    // Three circles lie in the coordinate planes, the one about x in red, and a 4000 bar runs
    // along each axis through the centre. The record's orientation is not used.
    drawArc(f.getLocation(), x, y, r, 0.0, kFullTurn, kRed);
    drawArc(f.getLocation(), y, x, r, 0.0, kFullTurn, kGreen);
    drawArc(f.getLocation(), z, y, r, 0.0, kFullTurn, kGreen);
    const MathVector p = locationOf(f);
    for (const MathVector& axis : {x, y, z}) {
        drawLine(p + 2000.0 * axis, p - 2000.0 * axis, kGreen);
    }
}

void GLDataContainer::drawGapFlush(const Feature& f) {
    const auto* gap = dynamic_cast<const ZELM::_FeatGapFlush<double>*>(&f);
    if (!gap) {
        return drawOrientationOnly(f);
    }
    const MathVector p = locationOf(f);
    const MathVector& n = f.getOrientation();
    const MathVector d = f.getDirection();
    // b and c lie half the gap either side of p along d; a gap of 2 puts them at p + d and p − d.
    // Each gets a 10000 bar across it along e = n × d.
    const MathVector b = p + (gap->getGap() / 2.0) * d;
    const MathVector c = p - (gap->getGap() / 2.0) * d;
    const MathVector e = sideVector(n, d);
    drawLine(p, p + 5000.0 * n, kGreen);
    drawLine(b, c, kGreen);
    drawLine(b + 5000.0 * e, b - 5000.0 * e, kGreen);
    drawLine(c + 5000.0 * e, c - 5000.0 * e, kGreen);
}

void GLDataContainer::drawMinRange(const Feature& f) {
    // A single 5000 line along the direction.
    drawLine(locationOf(f), locationOf(f) + 5000.0 * f.getDirection(), kGreen);
}

void GLDataContainer::drawLineRange(const Feature& f) {
    const auto* range = dynamic_cast<const ZELM::_FeatLineRange<double>*>(&f);
    if (!range) {
        return drawOrientationOnly(f);
    }
    // Both lines follow the fitted line's direction: the green one from the record's location, the
    // magenta one from the line's own point.
    const MathVector& v = range->getLine().getDirection();
    const MathVector q = range->getLine().getPoint().getCoordinates();
    drawLine(locationOf(f), locationOf(f) + 5000.0 * v, kGreen);
    drawLine(q, q + 5000.0 * v, kMagenta);
}

void GLDataContainer::drawOrientationOnly(const Feature& f) {
    // The fallback for every routine whose cast fails and for every key not in the table.
    drawLine(locationOf(f), locationOf(f) + 5000.0 * f.getOrientation(), kGreen);
}
