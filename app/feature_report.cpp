/*
 * Builds the result-box text of a feature: the centre in display units, then an optional vector
 * block, then a list of lengths. Each ReportFormat selects one row of a fixed table whose getters
 * read the result. The value getters and some vector getters downcast it with dynamic_cast on a
 * reference, so a result of another kind throws std::bad_cast. Lines end with \r\n, and blocks are
 * separated by an empty line.
 */
#include "app/feature_report.h"

#include <array>
#include <vector>

#include "app/c_locale_text.h"
#include "app/unit_system.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_slot.h"
#include "feature/feat_sphere.h"

namespace {

using Feature = ZELM::_FeatCommon<double>;
using ZELM::MathVector;

// None skips the vector block; OneLine prints it as ( i, j, k ), and Components prints it as three
// labelled lines.
enum class VectorStyle { None, OneLine, Components };

// A length after the vector block, in micrometres.
struct ReportValue {
    const char* name;
    double (*get)(const Feature&);
};

struct ReportLayout {
    const char* vectorTitle;
    VectorStyle style;
    // Unused when style is None.
    MathVector (*vector)(const Feature&);
    std::vector<ReportValue> values;
    // False drops the final \r\n, so the text ends on its last value.
    bool lastLineEnd;
};

template <class Kind> const Kind& as(const Feature& result) {
    return dynamic_cast<const Kind&>(result);
}

MathVector orientationOf(const Feature& result) {
    return result.getOrientation();
}

// A line range reports the direction of its line; every other kind its own direction.
MathVector directionOf(const Feature& result) {
    if (result.getKey() == ZELM::FeatKey::LineRange) {
        return as<ZELM::_FeatLineRange<double>>(result).getLine().getDirection();
    }
    return result.getDirection();
}

double holeRadius(const Feature& r) {
    return as<ZELM::_FeatHole<double>>(r).getRadius();
}
double slotLength(const Feature& r) {
    return as<ZELM::_FeatSlot<double>>(r).getLength();
}
double slotWidth(const Feature& r) {
    return as<ZELM::_FeatSlot<double>>(r).getWidth();
}
double roundSlotRadius(const Feature& r) {
    return as<ZELM::_FeatRoundSlot<double>>(r).getRadius();
}
double sphereRadius(const Feature& r) {
    return as<ZELM::_FeatSphere<double>>(r).getRadius();
}
double cylinderRadius(const Feature& r) {
    return as<ZELM::_FeatCylinder<double>>(r).getRadius();
}
double gap(const Feature& r) {
    return as<ZELM::_FeatGapFlush<double>>(r).getGap();
}
double flush(const Feature& r) {
    return as<ZELM::_FeatGapFlush<double>>(r).getFlush();
}

// The part edge B seen from the reference edge A: along A's direction and along A's orientation.
MathVector pairOffset(const Feature& r) {
    const auto pair = as<ZELM::_FeatEdgeRefPair<double>>(r).getEdgePair();
    return pair.part.getLocation() - pair.reference.getLocation();
}
// Worked example: A at (0,0,0) and B at (2,3,0) give an offset of (2,3,0). With A's direction
// (1,0,0) and orientation (0,1,0), ptm is 2 and ntm is 3.
double ptm(const Feature& r) {
    return pairOffset(r).dot(as<ZELM::_FeatEdgeRefPair<double>>(r).getEdgePair().reference.getDirection());
}
double ntm(const Feature& r) {
    return pairOffset(r).dot(as<ZELM::_FeatEdgeRefPair<double>>(r).getEdgePair().reference.getOrientation());
}

// The table is built on first call and indexed by the enum's value, so its rows must stay in
// ReportFormat's order. F4 reads slot and round-slot members from the same result, so that record
// must cast to both kinds.
const ReportLayout& layout(ReportFormat format) {
    using enum VectorStyle;
    // clang-format off
    // F1 to F11 in order.
    static const std::array<ReportLayout, 11> layouts = {{
        {"Normal", OneLine, orientationOf, {}, true},
        {"Normal", Components, orientationOf, {{"Radius", holeRadius}}, true},
        {"Normal", OneLine, orientationOf, {{"Radius", holeRadius}}, true},
        {"Normal", OneLine, orientationOf,
         {{"Length", slotLength}, {"Width", slotWidth}, {"Radius", roundSlotRadius}}, true},
        {"Normal", OneLine, orientationOf, {{"Length", slotLength}, {"Width", slotWidth}}, true},
        {nullptr, None, nullptr, {{"Radius", sphereRadius}}, true},
        {"Direction", OneLine, directionOf, {{"Radius", cylinderRadius}}, true},
        {"Direction", OneLine, directionOf, {}, true},
        {"Orientation", OneLine, orientationOf, {}, true},
        {"Direction", OneLine, directionOf, {{"PTM", ptm}, {"Ntm", ntm}}, true},
        {"Normal", OneLine, orientationOf, {{"Gap", gap}, {"Flush", flush}}, false},
    }};
    // clang-format on
    return layouts[static_cast<std::size_t>(format)];
}

} // namespace

std::string featureReport(ReportFormat format, const Feature& result) {
    const ReportLayout& report = layout(format);
    const std::string unit = UnitSystem::instance().getLabel();
    // unit must outlive u, which points into it.
    const char* u = unit.c_str();
    const MathVector centre = vectorToDisplayUnits(result.getLocation().getCoordinates());
    std::string text = cFormat("Center:\r\nX = %12.3lf %s\r\nY = %12.3lf %s\r\nZ = %12.3lf %s\r\n\r\n",
                               centre.x, u, centre.y, u, centre.z, u);
    // Vector components have no unit and are printed with six decimals, unlike the lengths.
    if (report.style != VectorStyle::None) {
        const MathVector v = report.vector(result);
        text += report.vectorTitle;
        text += report.style == VectorStyle::OneLine
                    ? cFormat(":\r\n( %.6lf,  %.6lf,  %.6lf )\r\n\r\n", v.x, v.y, v.z)
                    : cFormat(":\r\ni = %12.6lf\r\nj = %12.6lf\r\nk = %12.6lf\r\n\r\n", v.x, v.y, v.z);
    }
    for (const ReportValue& value : report.values) {
        // Each length is printed in the display unit with three decimals.
        text += cFormat("%s = %12.3lf %s\r\n", value.name, toDisplayUnits(value.get(result)), u);
    }
    if (!report.lastLineEnd) {
        // Every text ends with \r\n, since the centre block ends with an empty line. Removing two
        // characters therefore leaves F11 ending on "Flush = value unit" with no line end.
        text.resize(text.size() - 2);
    }
    return text;
}
