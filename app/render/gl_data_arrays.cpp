// Building the renderer's arrays from the scan sets: plain C++, no GL context needed.
#include <algorithm>
#include <cmath>

#include "app/render/gl_data_container.h"
#include "core/scan_set.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmscan/scan_sync.h"
#include "platform/zelmutil/extension_errors.h"

using ZELM::_ScanFrame;
using ZELM::_ScanLine;
using ZELM::_ScanPoint;
using ZELM::_ScanSurface;
using ZELM::MathVector;

namespace {

using Frames = std::vector<_ScanFrame<double>*>;
using Points = std::vector<_ScanPoint<double>*>;

// A candidate farther than this on any one axis is skipped before its distance is measured, and it
// counts as no miss.
constexpr double kNeighbourBox = 5000.0; // per axis, micrometres
constexpr int kNeighbourMissLimit = 3;

// The frame vector as it stands: a reader may still be appending frames.
Frames framesOf(const _ScanSurface<double>& surface) {
    // The guard is held only while the vector of pointers is copied; frames appended later are not
    // in the copy.
    ZELM::ScanSurfaceReadSyncGuard guard(surface.sync);
    return surface.frames;
}

const Points* pointsOf(const _ScanFrame<double>* frame) {
    // Null for a frame without a scan line; an empty line still gives a pointer.
    return frame->hasScanLine() ? &frame->getScanLine()->points : nullptr;
}

const MathVector& at(const _ScanPoint<double>* point) {
    return point->position().getCoordinates();
}

// Calls visit(points) for every frame with a scan line, sets in list order, numbered from 1.
template <class Visit> void forEachLine(const GLDataContainer::ScanSetList& sets, Visit visit) {
    // Every set counts towards the number, even one without lines, so a set's colour follows its
    // position in the list.
    int setNumber = 0;
    for (const ZELM::_ScanSet<double>* set : sets) {
        ++setNumber;
        for (const _ScanSurface<double>* surface : set->surfaces) {
            for (const _ScanFrame<double>* frame : framesOf(*surface)) {
                if (const Points* points = pointsOf(frame)) {
                    visit(*points, setNumber);
                }
            }
        }
    }
}

// Direction across the scan lines: first point of the last non-empty line minus that of the first.
bool acrossDirection(const Frames& frames, MathVector& across) {
    // Empty lines are skipped, so first and last are the outermost lines that have points.
    const Points* first = nullptr;
    const Points* last = nullptr;
    for (const _ScanFrame<double>* frame : frames) {
        const Points* points = pointsOf(frame);
        if (points && !points->empty()) {
            if (!first) {
                first = points;
            }
            last = points;
        }
    }
    if (!first) {
        return false;
    }
    across = at(last->front()) - at(first->front());
    return true;
}

// The following frame with a scan line; for the last frame the preceding one, never the first frame.
const Points* neighbourLine(const Frames& frames, std::size_t f) {
    // Callers pass at least two frames. For the last frame the loop runs down to index 1, so with
    // three frames f = 2 checks frame 1 only; the j < last test ends the loop once j wraps below
    // zero.
    const std::size_t last = frames.size() - 1;
    if (f == last) {
        for (std::size_t j = last - 1; j >= 1 && j < last; --j) {
            if (const Points* points = pointsOf(frames[j])) {
                return points;
            }
        }
        return nullptr;
    }
    for (std::size_t j = f + 1; j <= last; ++j) {
        if (const Points* points = pointsOf(frames[j])) {
            return points;
        }
    }
    return nullptr;
}

// Nearest point of the neighbour line within the box around v, walking on from `search` and giving up
// after the fifth candidate that does not improve; `search` follows the best match.
const _ScanPoint<double>* nearestNeighbour(const Points& line, const MathVector& v, std::size_t& search) {
    // The huge seed lets the first candidate inside the box win.
    double best = 1e100;
    int misses = 0;
    const _ScanPoint<double>* nearest = nullptr;
    // Starting at search, which the caller resets for each line, lets consecutive points of a line
    // move the window forward instead of rescanning from the start.
    for (std::size_t j = search; j < line.size(); ++j) {
        const MathVector d = at(line[j]) - v;
        if (std::abs(d.x) > kNeighbourBox || std::abs(d.y) > kNeighbourBox || std::abs(d.z) > kNeighbourBox) {
            continue;
        }
        const double distance = d.length();
        if (distance < best) {
            best = distance;
            nearest = line[j];
            search = j;
        } else if (misses++ > kNeighbourMissLimit) {
            break;
        }
    }
    return nearest;
}

// Normal of the line's plane, turned to the side the lines advance to.
MathVector lineNormal(const Points& p, const MathVector& across) {
    // With fewer than three points pm coincides with an endpoint and the cross product is zero.
    const std::size_t n = p.size();
    const MathVector& pm = at(p[n / 2]);
    MathVector l = (at(p[0]) - pm).cross(at(p[n - 1]) - pm);
    if (l.dot(across) < 0.0) {
        l = -l;
    }
    return l;
}

MathVector tangentAt(const Points& p, std::size_t i) {
    const MathVector& v = at(p[i]);
    // The first three points use a forward difference; later ones average the steps 3 back and 3
    // ahead, so for i = 5 the tangent is (p8 - p2) / 2. Callers ensure i + 3 < n.
    if (i <= 2) {
        return at(p[i + 1]) - v;
    }
    return ((at(p[i + 3]) - v) + (v - at(p[i - 3]))) * 0.5;
}

void store(const MathVector& v, double* target) {
    target[0] = v.x;
    target[1] = v.y;
    target[2] = v.z;
}

unsigned char toByte(double value) {
    // NaN and negative values give 0, values of 255 and above give 255, and anything between is
    // truncated, so 100.7 gives 100.
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= 255.0 ? 255 : static_cast<unsigned char>(value);
}

} // namespace

void GLDataContainer::buildVertexArrays(const ScanSetList& sets, bool recentre, bool colourOnly) {
    // Colours for a list that no longer matches the arrays would not fit them: rebuild it all.
    if (colourOnly && countPoints(sets) != pointCount_) {
        colourOnly = false;
    }
    if (!colourOnly) {
        computeExtent(sets, recentre);
        // Markers take a tenth of the scene size.
        markerLength = 0.1 * sceneSize_;
        vertices_.assign(3 * pointCount_, 0.0);
        normals_.assign(3 * pointCount_, 0.0);
    }
    // Colours are reset on both paths, so fillColours always starts from zeros.
    colours_.assign(3 * pointCount_, 0);
    if (!colourOnly) {
        // fillGeometry skips only surfaces and lines that hold no points, so its points come in
        // the same order as those of forEachLine, and the i-th vertex, normal and colour all
        // belong to one point.
        fillGeometry(sets);
    }
    fillColours(sets);
}

std::size_t GLDataContainer::countPoints(const ScanSetList& sets) const {
    std::size_t count = 0;
    forEachLine(sets, [&](const Points& points, int) { count += points.size(); });
    return count;
}

void GLDataContainer::computeExtent(const ScanSetList& sets, bool recentre) {
    std::size_t count = 0;
    MathVector low(1e15, 1e15, 1e15);
    MathVector high(-1e15, -1e15, -1e15);
    forEachLine(sets, [&](const Points& points, int) {
        for (const _ScanPoint<double>* point : points) {
            const MathVector& p = at(point);
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        count += points.size();
    });
    pointCount_ = count;
    boxMinimum_ = low;
    boxMaximum_ = high;
    // Without points the seeds would give a scene size of -1.5e15.
    sceneSize_ = 0.0;
    if (count > 0) {
        const MathVector extent = high - low;
        // The largest of the three extents, a tie going to the later axis, scaled by 0.75: an
        // extent of (100, 400, 200) gives 300.
        double largest = extent.x;
        if (extent.y >= largest) {
            largest = extent.y;
        }
        if (extent.z >= largest) {
            largest = extent.z;
        }
        sceneSize_ = 0.75 * largest;
    }
    // Without recentring the previous centre stays, so the view does not jump when points are
    // added.
    if (recentre) {
        sceneCentre_ = (low + high) * 0.5;
    }
}

void GLDataContainer::fillGeometry(const ScanSetList& sets) {
    double* vertex = vertices_.data();
    double* normalOut = normals_.data();
    // The last three points of each line have no tangent and keep the normal left by the point
    // before; while no normal has been computed it stays zero.
    MathVector normal(0.0, 0.0, 0.0); // carried to points without a tangent, across lines too
    for (const ZELM::_ScanSet<double>* set : sets) {
        for (const _ScanSurface<double>* surface : set->surfaces) {
            const Frames frames = framesOf(*surface);
            MathVector across;
            if (frames.empty() || !acrossDirection(frames, across)) {
                continue;
            }
            const bool multiLine = frames.size() >= 2;
            for (std::size_t f = 0; f < frames.size(); ++f) {
                const Points* line = pointsOf(frames[f]);
                if (!line || line->empty()) {
                    continue;
                }
                const Points& p = *line;
                const std::size_t n = p.size();
                // A surface with a single frame has no neighbour line, so its normals come from
                // the line's plane normal.
                const Points* neighbour = multiLine ? neighbourLine(frames, f) : nullptr;
                const MathVector l = lineNormal(p, across);
                // The search window restarts at the neighbour line's first point for each line.
                std::size_t search = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const MathVector& v = at(p[i]);
                    if (i + 3 < n) {
                        const _ScanPoint<double>* q =
                            neighbour ? nearestNeighbour(*neighbour, v, search) : nullptr;
                        const MathVector t = tangentAt(p, i);
                        if (q) {
                            // The step towards the neighbour is turned to the side of the line
                            // normal before being crossed with the tangent.
                            MathVector u = at(q) - v;
                            if (u.dot(l) < 0.0) {
                                u = -u;
                            }
                            normal = u.cross(t);
                        } else {
                            normal = l.cross(t);
                        }
                    }
                    // Normals face viewDirection_ as it stands while building; orientNormals turns
                    // them again for the view at drawing time.
                    if (normal.dot(viewDirection_) < 0.0) {
                        normal = -normal;
                    }
                    store(v, vertex);
                    store(normal, normalOut);
                    vertex += 3;
                    // Both pointers advance once per point, pointCount_ times in all, which
                    // matches the sizes assigned earlier.
                    normalOut += 3;
                }
            }
        }
    }
}

void GLDataContainer::fillColours(const ScanSetList& sets) {
    unsigned char* rgb = colours_.data();
    forEachLine(sets, [&](const Points& points, int setNumber) {
        for (const _ScanPoint<double>* point : points) {
            pointColour(*point, setNumber, rgb);
            rgb += 3;
        }
    });
}

void GLDataContainer::pointColour(const _ScanPoint<double>& point, int setNumber, unsigned char* rgb) const {
    // With automatic colouring off every point takes the one chosen colour.
    if (!automaticColoring) {
        rgb[0] = redOf(pointColor);
        rgb[1] = greenOf(pointColor);
        rgb[2] = blueOf(pointColor);
        return;
    }
    // Deviation colouring, when it applies, comes before both other modes.
    if (deviationColour(point, rgb)) {
        return;
    }
    // The step is 0.4 % of the z extent, so red runs from 0 at the bottom to 250 at the top: for
    // an extent of 1000 the step is 4, and a point 500 above the minimum gets red 125 and blue
    // 130.
    if (colorMode == 1) {
        // A box without height leaves every point at the lowest colour.
        const double height = (boxMaximum_.z - boxMinimum_.z) * 0.004;
        const unsigned char r =
            height > 0.0 ? toByte(std::trunc((point.position().z() - boxMinimum_.z) / height)) : 0;
        rgb[0] = r;
        rgb[1] = 0;
        rgb[2] = static_cast<unsigned char>(255 - r);
        return;
    }
    // Each set number gives its own colour: set 1 is (127, 193, 53) and set 2 is (254, 130, 106),
    // taken modulo 256.
    rgb[0] = static_cast<unsigned char>((127 * setNumber) % 256);
    rgb[1] = static_cast<unsigned char>((193 * setNumber) % 256);
    rgb[2] = static_cast<unsigned char>((53 * setNumber) % 256);
}

bool GLDataContainer::deviationColour(const _ScanPoint<double>& point, unsigned char* rgb) const {
    const ZELM::ExtensionList* extensions = point.extensionList();
    // An empty range would divide by zero below, so such points fall back to the other modes.
    if (deviationMaximum_ == deviationMinimum_ || !extensions) {
        return false;
    }
    const auto* data =
        dynamic_cast<const ZELM::ScanPointExtData<double>*>(extensions->lookupItem(ZELM::ScanPointExtDataKey));
    if (!data) {
        return false;
    }
    // d is 0 at the minimum and 1 at the maximum, going red, then green at 0.5, then blue; values
    // outside the range saturate through toByte.
    const double d = (data->getData() - deviationMinimum_) / (deviationMaximum_ - deviationMinimum_);
    if (d < 0.5) {
        rgb[0] = toByte((0.5 - d) * 510.0);
        rgb[1] = toByte(d * 510.0);
        rgb[2] = 0;
    } else {
        rgb[0] = 0;
        rgb[1] = toByte((1.0 - d) * 510.0);
        rgb[2] = toByte((d - 0.5) * 510.0);
    }
    return true;
}

void GLDataContainer::setUniformColor(COLORREF colour) {
    // Only whole triples are written.
    for (std::size_t i = 0; i + 2 < colours_.size(); i += 3) {
        colours_[i] = redOf(colour);
        colours_[i + 1] = greenOf(colour);
        colours_[i + 2] = blueOf(colour);
    }
}

void GLDataContainer::setZRange(double a, double b) {
    // The two bounds may come in either order.
    deviationMinimum_ = std::min(a, b);
    deviationMaximum_ = std::max(a, b);
}

void GLDataContainer::orientNormals() {
    const MathVector& view = viewDirection_;
    // Each normal pointing away from the view is negated, so all of them face the camera.
    for (std::size_t i = 0; i + 2 < normals_.size(); i += 3) {
        double* n = &normals_[i];
        if (n[0] * view.x + n[1] * view.y + n[2] * view.z < 0.0) {
            n[0] = -n[0];
            n[1] = -n[1];
            n[2] = -n[2];
        }
    }
}
