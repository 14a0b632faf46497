/*
 * Checks the setters of every record kind through the common _FeatCommon interface. A passing
 * setter must send exactly the expected change notifications, in order. A failing setter must
 * throw the exact error, send nothing and leave the record as it was. Each case builds a fresh
 * record from its maker and attaches a test::ChangeRecorder after construction, so constructor
 * work is never recorded. It then applies one setter and compares the recorded (mask, value)
 * events as a whole vector. Setters that belong to one kind are reached through as, a checked
 * downcast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_vertex_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/observer_recorder.h"

namespace ZELM {
namespace {

using Record = _FeatCommon<double>;
using Events = std::vector<test::ChangeRecorder::Event>;
// Used where a setter must reject NaN with the same error it gives a negative or degenerate value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A reference dynamic_cast throws std::bad_cast when the record is not a Kind. A case whose maker
// and cast disagree therefore fails loudly instead of reaching the wrong setter.
template <class Kind> Kind& as(Record& record) {
    return dynamic_cast<Kind&>(record);
}

// A setter applied to a freshly built record, and the notifications it must send, in order.
struct SetterCase {
    std::string name;
    // Called once per test, so every case starts from a default-constructed record.
    std::function<std::unique_ptr<Record>()> make;
    std::function<void(Record&)> set;
    // Compared as one vector, so an extra, missing or reordered event fails the case.
    Events expected;
    // May be nullptr, in which case only the events are checked.
    std::function<void(const Record&)> check;
};

void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case uses default construction, so the expectations below are measured from each kind's
// default values.
template <class Kind> std::function<std::unique_ptr<Record>()> maker() {
    return [] { return std::make_unique<Kind>(); };
}

std::vector<SetterCase> setterCases() {
    // Masks are checked only as the numbers each kind sends. One number can belong to different
    // members of different kinds: 8192 appears for slot extrusion, edge projection, search
    // direction and gap&flush extrusion. Each case tests a single kind, so these never meet.
    return {
        {"Location",
         maker<_FeatHole<double>>(),
         [](Record& r) { r.setLocation(_GeoPoint<double>(1, -2, 3)); },
         {{1, 1.0}, {2, -2.0}, {4, 3.0}},
         [](const Record& r) { EXPECT_EQ(r.getLocation(), _GeoPoint<double>(1, -2, 3)); }},
        {"OrientationIsNormalised",
         maker<_FeatHole<double>>(),
         [](Record& r) {
             // (0,3,4) has length 5, so the stored and notified components are 0, 0.6 and 0.8,
             // with one event per component.
             r.setOrientation({0, 3, 4});
         },
         {{8, 0.0}, {16, 0.6}, {32, 0.8}},
         [](const Record& r) { EXPECT_EQ(r.getOrientation(), MathVector(0, 0.6, 0.8)); }},
        {"SearchRadiusZero",
         maker<_FeatSphere<double>>(),
         [](Record& r) { r.setSearchRadius(0.0); },
         {{128, 0.0}},
         nullptr},
        {"RefSurfaceDeviationLimit",
         maker<_FeatPatch<double>>(),
         [](Record& r) { r.setRefSurfaceDeviationLimit(7.5); },
         {{64, 7.5}},
         nullptr},
        {"SlotDirection",
         maker<_FeatSquareSlot<double>>(),
         [](Record& r) {
             // (0,0,-2) normalises to (0,0,-1). The sign is kept, and all three components are
             // notified even where they are zero.
             r.setDirection({0, 0, -2});
         },
         {{256, 0.0}, {512, 0.0}, {1024, -1.0}},
         [](const Record& r) { EXPECT_EQ(r.getDirection(), MathVector(0, 0, -1)); }},
        {"CornerDirection",
         maker<_FeatCorner<double>>(),
         [](Record& r) {
             // Length 5 gives 0.6 and 0.8 on the same three masks the slot kind uses.
             r.setDirection({3, 4, 0});
         },
         {{256, 0.6}, {512, 0.8}, {1024, 0.0}},
         nullptr},
        {"EdgeDirection",
         maker<_FeatFixtureEdge<double>>(),
         [](Record& r) {
             r.setDirection({0, 5, 0});
         },
         {{256, 0.0}, {512, 1.0}, {1024, 0.0}},
         nullptr},
        {"GapFlushDirection",
         maker<_FeatGapFlush<double>>(),
         [](Record& r) {
             r.setDirection({0, 0, 1});
         },
         {{256, 0.0}, {512, 0.0}, {1024, 1.0}},
         nullptr},
        {"CylinderDirectionTurnsTheOrientation",
         maker<_FeatCylinder<double>>(),
         [](Record& r) {
             // The events use the masks from the orientation case, and the check reads the
             // orientation back. On a cylinder, the direction setter writes the normalised (1,0,0)
             // into the orientation.
             r.setDirection({2, 0, 0});
         },
         {{8, 1.0}, {16, 0.0}, {32, 0.0}},
         [](const Record& r) { EXPECT_EQ(r.getOrientation(), MathVector(1, 0, 0)); }},
        {"MinRangeDirectionTurnsTheOrientation",
         maker<_FeatMinRange<double>>(),
         [](Record& r) {
             // The vector is already unit length, so the values pass through unchanged on the
             // orientation masks, as for the cylinder.
             r.setDirection({0, -1, 0});
         },
         {{8, 0.0}, {16, -1.0}, {32, 0.0}},
         nullptr},
        {"HoleDirectionOnlyValidates",
         maker<_FeatHole<double>>(),
         [](Record& r) {
             // No event and an orientation still at (0,0,1) show that this call leaves a hole
             // unchanged. (0,0,1) is the orientation a default hole has.
             r.setDirection({1, 0, 0});
         },
         {},
         [](const Record& r) { EXPECT_EQ(r.getOrientation(), MathVector(0, 0, 1)); }},
        {"SlotLength",
         maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setLength(10); },
         {{2048, 10.0}},
         nullptr},
        {"SlotWidth",
         maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setWidth(4); },
         {{4096, 4.0}},
         nullptr},
        {"SlotExtrusion",
         maker<_FeatSquareSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setExtrusion(0); },
         {{8192, 0.0}},
         nullptr},
        {"RoundSlotRadius",
         maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatRoundSlot<double>>(r).setRadius(3); },
         {{16384, 3.0}},
         nullptr},
        {"RoundSlotFitOptionNotifiesNobody",
         maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatRoundSlot<double>>(r).setFitOption(1); },
         {},
         [](const Record& r) {
             // The fit option is stored even though no event is sent, so the check reads it back
             // through the round-slot type.
             EXPECT_EQ(dynamic_cast<const _FeatRoundSlot<double>&>(r).getFitOption(), 1);
         }},
        {"HoleRadius",
         maker<_FeatHexHole<double>>(),
         [](Record& r) { as<_FeatHole<double>>(r).setRadius(5); },
         {{256, 5.0}},
         nullptr},
        {"HoleExtrusion",
         maker<_FeatHole<double>>(),
         [](Record& r) { as<_FeatHole<double>>(r).setExtrusion(6); },
         {{512, 6.0}},
         nullptr},
        {"HoleFitOption",
         maker<_FeatHole<double>>(),
         [](Record& r) { as<_FeatHole<double>>(r).setFitOption(2); },
         {},
         nullptr},
        {"CylinderRadius",
         maker<_FeatCylinder<double>>(),
         [](Record& r) { as<_FeatCylinder<double>>(r).setRadius(1); },
         {{256, 1.0}},
         nullptr},
        {"CylinderLength",
         maker<_FeatCylinder<double>>(),
         [](Record& r) { as<_FeatCylinder<double>>(r).setLength(2); },
         {{512, 2.0}},
         nullptr},
        {"SphereRadius",
         maker<_FeatSphere<double>>(),
         [](Record& r) { as<_FeatSphere<double>>(r).setRadius(9); },
         {{256, 9.0}},
         nullptr},
        {"EdgeLocation",
         maker<_FeatEdge<double>>(),
         [](Record& r) { as<_FeatEdge<double>>(r).setEdgeLocation(1); },
         {{2048, 1.0}},
         nullptr},
        {"EdgeExtrusion",
         maker<_FeatEdge<double>>(),
         [](Record& r) { as<_FeatEdge<double>>(r).setExtrusion(3); },
         {{4096, 3.0}},
         nullptr},
        {"EdgeProjection",
         maker<_FeatEdge<double>>(),
         [](Record& r) { as<_FeatEdge<double>>(r).setEdgeProjection(2); },
         {{8192, 2.0}},
         nullptr},
        {"SearchDirection",
         maker<_FeatFixtureEdge<double>>(),
         [](Record& r) { as<_FeatFixtureEdge<double>>(r).setSearchDirection(1); },
         {{8192, 1.0}},
         nullptr},
        {"GapFlushExtrusion",
         maker<_FeatGapFlush<double>>(),
         [](Record& r) { as<_FeatGapFlush<double>>(r).setExtrusion(4); },
         {{8192, 4.0}},
         nullptr},
        {"LineRangeLine",
         maker<_FeatLineRange<double>>(),
         [](Record& r) {
             // The line's point (1,2,3) goes out on 256, 512 and 1024. Its direction (0,2,0),
             // normalised to (0,1,0), then goes out on 8, 16 and 32, for six events in that order.
             as<_FeatLineRange<double>>(r).setLine(
                 _GeoLine<double>(_GeoPoint<double>(1, 2, 3), MathVector(0, 2, 0)));
         },
         {{256, 1.0}, {512, 2.0}, {1024, 3.0}, {8, 0.0}, {16, 1.0}, {32, 0.0}},
         nullptr},
    };
}

class SetterNotifications : public ::testing::TestWithParam<SetterCase> {};

// Listening starts after construction and before the setter, so only the setter's events are
// recorded.
TEST_P(SetterNotifications, SendTheMasksAndValuesInOrder) {
    const SetterCase& c = GetParam();
    auto record = c.make();
    test::ChangeRecorder recorder;
    recorder.listenTo(*record);
    c.set(*record);
    EXPECT_EQ(recorder.events, c.expected);
    if (c.check) {
        c.check(*record);
    }
}

// Each instance is named from the case's name field, so a failure points at one setter.
INSTANTIATE_TEST_SUITE_P(Records, SetterNotifications, ::testing::ValuesIn(setterCases()),
                         [](const auto& info) { return info.param.name; });

// A setter that throws: the exact error, nobody notified, the record as it was.
struct FailingSetterCase {
    std::string name;
    std::function<std::unique_ptr<Record>()> make;
    std::function<void(Record&)> set;
    // Built with test::raises. It holds the error type and message that test::expectSameError
    // checks the thrown error against.
    std::function<void()> expectedError;
    // Renders as text the members the setter could touch, for comparison before and after the
    // call.
    std::function<std::string(const Record&)> state;
};

void PrintTo(const FailingSetterCase& c, std::ostream* os) {
    *os << c.name;
}

// std::to_string prints six decimals. The snapshot therefore catches only changes of about 1e-6 or
// more.
std::string describe(const MathVector& v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// Orientation, direction, search radius and deviation limit are all included. A rejected base
// setter must leave the other three members unchanged as well as its own.
std::string commonState(const Record& r) {
    return describe(r.getOrientation()) + "|" + describe(r.getDirection()) + "|" +
           std::to_string(r.getSearchRadius()) + "|" + std::to_string(r.getRefSurfaceDeviationLimit());
}

std::vector<FailingSetterCase> failingSetterCases() {
    // The kinds share one error type for a bad direction but each uses its own message. Comparing
    // the message checks which setter ran, not only the type.
    return {
        {"TinyOrientation", maker<_FeatHole<double>>(),
         [](Record& r) {
             // A nonzero vector of length 2e-13 is rejected as degenerate, just like a zero
             // vector.
             r.setOrientation({0, 0, 2e-13});
         },
         test::raises<EFeatDegenerateOrientationVector>(
             "Cannot accept degenerate vector as feature orientation"),
         commonState},
        {"NaNOrientation", maker<_FeatHole<double>>(),
         [](Record& r) {
             // A NaN component raises the same degenerate-orientation error.
             r.setOrientation({kNaN, 0, 1});
         },
         test::raises<EFeatDegenerateOrientationVector>(
             "Cannot accept degenerate vector as feature orientation"),
         commonState},
        {"NegativeSearchRadius", maker<_FeatSphere<double>>(), [](Record& r) { r.setSearchRadius(-1); },
         test::raises<EFeatNegativeSearchRadius>("SearchRadius value must be greater or equal to zero"),
         commonState},
        {"NaNSearchRadius", maker<_FeatSphere<double>>(), [](Record& r) { r.setSearchRadius(kNaN); },
         test::raises<EFeatNegativeSearchRadius>("SearchRadius value must be greater or equal to zero"),
         commonState},
        {"NegativeDeviationLimit", maker<_FeatPatch<double>>(),
         [](Record& r) { r.setRefSurfaceDeviationLimit(-0.5); },
         test::raises<EFeatNegativeRefSurfaceDeviationLimit>(
             "Reference surface deviation limit must be greater or equal to zero"),
         commonState},
        {"BaseDirection", maker<_FeatVertexCorner<double>>(),
         [](Record& r) {
             // The vertex corner gets the base message naming a feature direction. The slot,
             // corner, edge, gap&flush, cylinder and MinRange kinds below each name themselves.
             r.setDirection({0, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as feature direction"),
         commonState},
        {"SlotDirection", maker<_FeatRoundSlot<double>>(),
         [](Record& r) {
             r.setDirection({0, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as slot direction"),
         commonState},
        {"CornerDirection", maker<_FeatCorner<double>>(),
         [](Record& r) {
             // A vector of 1e-14 along x is degenerate for a corner, as 2e-13 is for an
             // orientation.
             r.setDirection({1e-14, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as corner direction"),
         commonState},
        {"EdgeDirection", maker<_FeatEdge<double>>(),
         [](Record& r) {
             // A NaN component raises the degenerate-direction error with the edge message.
             r.setDirection({0, kNaN, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as edge direction"),
         commonState},
        {"GapFlushDirection", maker<_FeatGapFlush<double>>(),
         [](Record& r) {
             r.setDirection({0, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>(
             "Cannot accept degenerate vector as gap&flush direction"),
         commonState},
        {"CylinderDirection", maker<_FeatCylinder<double>>(),
         [](Record& r) {
             r.setDirection({0, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>(
             "Cannot accept degenerate vector as cylinder direction"),
         commonState},
        {"MinRangeDirection", maker<_FeatMinRange<double>>(),
         [](Record& r) {
             r.setDirection({0, 0, 0});
         },
         test::raises<EFeatDegenerateDirectionVector>(
             "Cannot accept degenerate vector as MinRange direction"),
         commonState},
        {"SlotLength", maker<_FeatSquareSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setLength(-1); },
         test::raises<EFeatNegativeLength>("Slot length must be greater or equal to zero"),
         [](const Record& r) {
             // Cases for members of one kind snapshot only that member.
             return std::to_string(dynamic_cast<const _FeatSlot<double>&>(r).getLength());
         }},
        {"SlotWidth", maker<_FeatSquareSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setWidth(kNaN); },
         test::raises<EFeatNegativeWidth>("Slot width must be greater or equal to zero"),
         [](const Record& r) {
             // A NaN width raises the negative-width error, so NaN and negative values fail the
             // same check.
             return std::to_string(dynamic_cast<const _FeatSlot<double>&>(r).getWidth());
         }},
        {"SlotExtrusion", maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatSlot<double>>(r).setExtrusion(-1); },
         test::raises<EFeatNegativeExtrusion>("Slot extrusion must be greater or equal to zero"),
         [](const Record& r) {
             return std::to_string(dynamic_cast<const _FeatSlot<double>&>(r).getExtrusion());
         }},
        {"RoundSlotRadius", maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatRoundSlot<double>>(r).setRadius(-1); },
         test::raises<EFeatNegativeRadius>("Round slot radius value must be greater or equal to zero"),
         [](const Record& r) {
             return std::to_string(dynamic_cast<const _FeatRoundSlot<double>&>(r).getRadius());
         }},
        {"RoundSlotFitOption", maker<_FeatRoundSlot<double>>(),
         [](Record& r) { as<_FeatRoundSlot<double>>(r).setFitOption(2); },
         test::raises<EFeatInvalidRoundSlotFitOption>("RoundSlot-fit method unknown"),
         [](const Record& r) {
             // 2 is refused here, while 1 is accepted in the notification cases.
             return std::to_string(dynamic_cast<const _FeatRoundSlot<double>&>(r).getFitOption());
         }},
        {"HoleRadius", maker<_FeatHole<double>>(), [](Record& r) { as<_FeatHole<double>>(r).setRadius(-1); },
         test::raises<EFeatNegativeRadius>("Hole radius value must be greater or equal to zero"),
         [](const Record& r) {
             return std::to_string(dynamic_cast<const _FeatHole<double>&>(r).getRadius());
         }},
        {"HoleExtrusion", maker<_FeatHexHole<double>>(),
         [](Record& r) { as<_FeatHole<double>>(r).setExtrusion(-1); },
         test::raises<EFeatNegativeExtrusion>("Hole extrusion value must be greater or equal to zero"),
         [](const Record& r) {
             // Called on a hex hole through the _FeatHole interface, and the message raised is the
             // hole's.
             return std::to_string(dynamic_cast<const _FeatHole<double>&>(r).getExtrusion());
         }},
        {"HoleFitOption", maker<_FeatHole<double>>(),
         [](Record& r) { as<_FeatHole<double>>(r).setFitOption(3); },
         test::raises<EFeatInvalidCircleFitOption>("Circle-fit method unknown"),
         [](const Record& r) {
             // 3 is refused here, while 2 is accepted in the notification cases.
             return std::to_string(dynamic_cast<const _FeatHole<double>&>(r).getFitOption());
         }},
        {"CylinderRadius", maker<_FeatCylinder<double>>(),
         [](Record& r) { as<_FeatCylinder<double>>(r).setRadius(-1); },
         test::raises<EFeatNegativeRadius>("Cylinder radius must be greater or equal to zero"),
         [](const Record& r) {
             return std::to_string(dynamic_cast<const _FeatCylinder<double>&>(r).getRadius());
         }},
        {"CylinderLength", maker<_FeatCylinder<double>>(),
         [](Record& r) { as<_FeatCylinder<double>>(r).setLength(kNaN); },
         test::raises<EFeatNegativeLength>("Cylinder length must be greater or equal to zero"),
         [](const Record& r) {
             // A NaN length raises the negative-length error, as a NaN width does on a slot.
             return std::to_string(dynamic_cast<const _FeatCylinder<double>&>(r).getLength());
         }},
        {"SphereRadius", maker<_FeatSphere<double>>(),
         [](Record& r) { as<_FeatSphere<double>>(r).setRadius(-1); },
         test::raises<EFeatNegativeRadius>("Sphere radius must be greater or equal to zero"),
         [](const Record& r) {
             return std::to_string(dynamic_cast<const _FeatSphere<double>&>(r).getRadius());
         }},
        {"EdgeExtrusion", maker<_FeatFixtureEdge<double>>(),
         [](Record& r) { as<_FeatEdge<double>>(r).setExtrusion(-1); },
         test::raises<EFeatNegativeExtrusion>("Edge extrusion value must be greater or equal to zero"),
         [](const Record& r) {
             // Called on a fixture edge through _FeatEdge, and the message raised is the edge's.
             return std::to_string(dynamic_cast<const _FeatEdge<double>&>(r).getExtrusion());
         }},
        {"GapFlushExtrusion", maker<_FeatGapFlush<double>>(),
         [](Record& r) { as<_FeatGapFlush<double>>(r).setExtrusion(kNaN); },
         test::raises<EFeatNegativeExtrusion>("Extrusion value must be greater or equal to zero"),
         [](const Record& r) {
             // A NaN extrusion raises the negative-extrusion error with the gap&flush message,
             // which names no kind.
             return std::to_string(dynamic_cast<const _FeatGapFlush<double>&>(r).getExtrusion());
         }},
    };
}

class FailingSetters : public ::testing::TestWithParam<FailingSetterCase> {};

TEST_P(FailingSetters, RaiseNotifyNobodyAndKeepTheOldValue) {
    const FailingSetterCase& c = GetParam();
    auto record = c.make();
    // The snapshot is taken before the recorder is attached and before the call, so it shows the
    // freshly built record.
    const std::string before = c.state(*record);
    test::ChangeRecorder recorder;
    recorder.listenTo(*record);
    // The setter runs inside the lambda so the thrown error is caught and compared there. The
    // remaining checks then run on the record left behind.
    test::expectSameError([&] { c.set(*record); }, c.expectedError);
    EXPECT_TRUE(recorder.events.empty());
    // An unchanged snapshot shows the setter threw before storing any part of the value.
    EXPECT_EQ(c.state(*record), before);
}

INSTANTIATE_TEST_SUITE_P(Records, FailingSetters, ::testing::ValuesIn(failingSetterCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace ZELM
