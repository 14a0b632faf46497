/*
 * Checks how feature records are written to text and read back. RoundTrip writes a populated
 * record of every kind at format levels 0 to 3 and reads it into an empty record. It then compares
 * the members that level carries, compares the key, and checks that the reader consumed exactly
 * one record. The FeatText tests pin single behaviours: the level gates and element order,
 * clamping of edge extrusion, optional elements that are missing, lookAheadFor, and what a reader
 * stores or notifies before it throws. ReadErrors damages one spot in written text and expects the
 * exact error from the reader stage that meets it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_text.h"
#include "feature/feat_vertex_corner.h"
#include "platform/zelmutil/rv_persist.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/observer_recorder.h"

namespace ZELM {
namespace {

using Record = _FeatCommon<double>;
using Point = _GeoPoint<double>;
using Fields = std::vector<double>;

// Values that a short or 6-digit text would not carry back exactly.
const Point kLocation(1234567.891234567, -0.1, 3e-7);
// Components like these have exact short decimal forms, unlike the kLocation values above.
const MathVector kOrientation(0, 0.6, 0.8);
const MathVector kDirection(0.8, 0, -0.6);

// Sets the level for one test and puts the program's default back afterwards.
class FormatLevel {
public:
    // The level is held by the RVPersist singleton and governs every write until changed, so tests
    // that depend on it set it through this class.
    explicit FormatLevel(int level) { RVPersist::instance().setExtractorFormat(level); }
    // This restores the default, not the level in force before. When two FormatLevel objects are
    // alive at once, as in WritesTheElementsInOrderWithTheLevelGates, both end at the default.
    ~FormatLevel() { RVPersist::instance().setExtractorFormat(RVPersist::DEFAULT_EXTRACTOR_FORMAT); }
};

// Uses whatever level RVPersist holds at the time of the call.
std::string written(const Record& record) {
    std::ostringstream os;
    record.write(os);
    return os.str();
}

void append(Fields& fields, const MathVector& v) {
    fields.insert(fields.end(), {v.x, v.y, v.z});
}

void append(Fields& fields, const Point& p) {
    fields.insert(fields.end(), {p[0], p[1], p[2]});
}

// The common members as a record at this level carries them through its text.
Fields commonFields(const Record& r, int level) {
    Fields f;
    append(f, r.getLocation());
    append(f, r.getOrientation());
    f.push_back(r.getSearchRadius());
    // At level 0 the deviation limit is not in the text and reads back as 0. Both sides therefore
    // compare 0 instead of the 333.3 the populated record holds.
    f.push_back(level == 0 ? 0.0 : r.getRefSurfaceDeviationLimit());
    return f;
}

Fields slotFields(const Record& r, int level) {
    // Throws std::bad_cast when the record is not a slot, so this is paired only with slot kinds.
    const auto& s = dynamic_cast<const _FeatSlot<double>&>(r);
    Fields f = commonFields(r, level);
    append(f, s.getDirection());
    f.insert(f.end(), {s.getLength(), s.getWidth(), s.getExtrusion()});
    return f;
}

Fields edgeFields(const Record& r, int level) {
    const auto& e = dynamic_cast<const _FeatEdge<double>&>(r);
    Fields f = commonFields(r, level);
    append(f, e.getDirection());
    // The text carries extrusion as a truncated unsigned, so 1234.9 compares as 1234 on both
    // sides.
    f.insert(f.end(), {static_cast<double>(extrusionAsUnsigned(e.getExtrusion())),
                       static_cast<double>(e.getEdgeLocation()), static_cast<double>(e.getEdgeProjection())});
    return f;
}

Fields fixtureEdgeFields(const Record& r, int level) {
    Fields f = edgeFields(r, level);
    // Search direction follows the plain edge members, in the same place for a standalone fixture
    // edge and for each edge inside a pair.
    f.push_back(dynamic_cast<const _FeatFixtureEdge<double>&>(r).getSearchDirection());
    return f;
}

// Returns the record so a caller can chain a setter of its own kind, such as setExtrusion.
template <class Kind> Kind& populateCommon(Kind& record) {
    record.setSearchRadius(2500.125);
    record.setRefSurfaceDeviationLimit(333.3);
    return record;
}

// x and the search direction are parameters so that a pair's reference and part edges differ. A
// reader that swapped or merged them would then fail the comparison.
_FeatFixtureEdge<double> populatedFixtureEdge(double x, unsigned searchDirection) {
    _FeatFixtureEdge<double> edge(Point(x, 2, 3), kOrientation, kDirection);
    populateCommon(edge);
    edge.setExtrusion(1234.9);
    edge.setEdgeLocation(1);
    edge.setEdgeProjection(7);
    edge.setSearchDirection(searchDirection);
    return edge;
}

// One kind: a record with every member away from its default, an empty record to read into, and the
// members that survive a trip through the text at a given level.
struct KindCase {
    std::string name;
    std::function<std::unique_ptr<Record>()> populated;
    // A default-constructed record of the same kind for the reader to fill.
    std::function<std::unique_ptr<Record>()> empty;
    // Returns the members carried at the given level in a fixed order. It is applied to both the
    // original and the copy, so members the level leaves out compare equal.
    std::function<Fields(const Record&, int)> fields;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

template <class Kind> std::function<std::unique_ptr<Record>()> emptyOf() {
    return [] { return std::make_unique<Kind>(); };
}

std::vector<KindCase> kindCases() {
    return {
        {"RoundSlot",
         [] {
             auto r = std::make_unique<_FeatRoundSlot<double>>(kLocation, kOrientation, kDirection, 20000.5,
                                                               8000.25, 4000.1);
             populateCommon(*r).setExtrusion(0.3);
             r->setFitOption(1);
             return r;
         },
         emptyOf<_FeatRoundSlot<double>>(),
         [](const Record& r, int level) {
             const auto& s = dynamic_cast<const _FeatRoundSlot<double>&>(r);
             Fields f = slotFields(r, level);
             f.push_back(s.getRadius());
             // The round slot's fit option is in the text only at level 3. At lower levels both
             // sides compare 0 instead of the 1 set above.
             f.push_back(level > 2 ? s.getFitOption() : 0);
             return f;
         }},
        {"SquareSlot",
         [] {
             auto r =
                 std::make_unique<_FeatSquareSlot<double>>(kLocation, kOrientation, kDirection, 15000, 0.7);
             populateCommon(*r).setExtrusion(600);
             return r;
         },
         emptyOf<_FeatSquareSlot<double>>(), slotFields},
        {"Hole",
         [] {
             auto r = std::make_unique<_FeatHole<double>>(kLocation, kOrientation, 6350.000001);
             populateCommon(*r).setExtrusion(1.5);
             r->setFitOption(2);
             return r;
         },
         emptyOf<_FeatHole<double>>(),
         [](const Record& r, int level) {
             const auto& h = dynamic_cast<const _FeatHole<double>&>(r);
             Fields f = commonFields(r, level);
             // The hole's fit option is written from level 2 up, one level earlier than the round
             // slot's.
             f.insert(f.end(), {h.getRadius(), h.getExtrusion(),
                                level > 1 ? static_cast<double>(h.getFitOption()) : 0.0});
             return f;
         }},
        {"HexHole",
         [] {
             auto r = std::make_unique<_FeatHexHole<double>>(kLocation, kOrientation, 4000.7);
             populateCommon(*r).setExtrusion(2.5);
             r->setFitOption(1); // never written
             return r;
         },
         emptyOf<_FeatHexHole<double>>(),
         [](const Record& r, int level) {
             // The comparison stops after radius and extrusion.
             const auto& h = dynamic_cast<const _FeatHole<double>&>(r);
             Fields f = commonFields(r, level);
             f.insert(f.end(), {h.getRadius(), h.getExtrusion()});
             return f;
         }},
        {"Cylinder",
         [] {
             auto r = std::make_unique<_FeatCylinder<double>>(kLocation, kOrientation, 3000.3, 45000.45);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatCylinder<double>>(),
         [](const Record& r, int level) {
             const auto& c = dynamic_cast<const _FeatCylinder<double>&>(r);
             Fields f = commonFields(r, level);
             f.insert(f.end(), {c.getRadius(), c.getLength()});
             return f;
         }},
        {"Sphere",
         [] {
             // Built through setters, leaving orientation and deviation limit at their defaults on
             // both sides.
             auto r = std::make_unique<_FeatSphere<double>>();
             r->setLocation(kLocation);
             r->setSearchRadius(20000.02);
             r->setRadius(12700.0001);
             return r;
         },
         emptyOf<_FeatSphere<double>>(),
         [](const Record& r, int) {
             // The level is ignored because the only members the text might drop keep their
             // defaults in both records.
             Fields f;
             append(f, r.getLocation());
             append(f, r.getOrientation());
             f.insert(f.end(), {r.getSearchRadius(), r.getRefSurfaceDeviationLimit(),
                                dynamic_cast<const _FeatSphere<double>&>(r).getRadius()});
             return f;
         }},
        {"Corner",
         [] {
             auto r = std::make_unique<_FeatCorner<double>>(kLocation, kOrientation, kDirection);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatCorner<double>>(),
         [](const Record& r, int level) {
             // Corner and S-type corner compare the same members: the common ones plus the
             // direction.
             Fields f = commonFields(r, level);
             append(f, r.getDirection());
             return f;
         }},
        {"STypeCorner",
         [] {
             auto r = std::make_unique<_FeatSTypeCorner<double>>(kLocation, kOrientation, kDirection);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatSTypeCorner<double>>(),
         [](const Record& r, int level) {
             Fields f = commonFields(r, level);
             append(f, r.getDirection());
             return f;
         }},
        {"VertexCorner",
         [] {
             // A vertex corner takes only location and orientation, so commonFields covers it.
             auto r = std::make_unique<_FeatVertexCorner<double>>(kLocation, kOrientation);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatVertexCorner<double>>(), commonFields},
        {"Patch",
         [] {
             auto r = std::make_unique<_FeatPatch<double>>(kLocation, kOrientation);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatPatch<double>>(), commonFields},
        {"MinRange",
         [] {
             auto r = std::make_unique<_FeatMinRange<double>>(kLocation, kOrientation);
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatMinRange<double>>(), commonFields},
        {"LineRange",
         [] {
             // The line point's y of 1e6 + 0.1 needs more than six significant digits to come back
             // exactly.
             auto r = std::make_unique<_FeatLineRange<double>>(
                 kLocation, _GeoLine<double>(Point(-7.25, 1e6 + 0.1, 42), MathVector(0, 0.6, 0.8)));
             populateCommon(*r);
             return r;
         },
         emptyOf<_FeatLineRange<double>>(),
         [](const Record& r, int level) {
             // The line's own point and direction follow the common members.
             const auto& line = dynamic_cast<const _FeatLineRange<double>&>(r).getLine();
             Fields f = commonFields(r, level);
             append(f, line.getPoint());
             append(f, line.getDirection());
             return f;
         }},
        {"Edge",
         [] {
             auto r = std::make_unique<_FeatEdge<double>>(kLocation, kOrientation, kDirection);
             populateCommon(*r).setExtrusion(1234.9);
             r->setEdgeLocation(1);
             r->setEdgeProjection(4);
             return r;
         },
         emptyOf<_FeatEdge<double>>(), edgeFields},
        {"FixtureEdge",
         [] { return std::make_unique<_FeatFixtureEdge<double>>(populatedFixtureEdge(5.5, 1)); },
         emptyOf<_FeatFixtureEdge<double>>(), fixtureEdgeFields},
        {"EdgeRefPair",
         [] {
             // The pair is built empty and filled by setters, covering the common, edge and pair
             // members.
             auto r = std::make_unique<_FeatEdgeRefPair<double>>();
             populateCommon(*r).setLocation(kLocation);
             r->setOrientation(kOrientation);
             r->setDirection(kDirection);
             r->setExtrusion(99.99);
             r->setEdgeLocation(1);
             r->setEdgeProjection(3);
             r->setSearchDirection(1); // not part of the pair record's own text
             // Both inner edges are fully populated fixture edges with different x and search
             // direction.
             r->setEdgePair(EdgePair<double>{populatedFixtureEdge(-1.25, 0), populatedFixtureEdge(0.1, 1)});
             return r;
         },
         emptyOf<_FeatEdgeRefPair<double>>(),
         [](const Record& r, int level) {
             // The pair's own members stop at the plain edge fields. Each inner edge then adds its
             // fixture-edge fields, reference first and part second.
             Fields f = edgeFields(r, level);
             const EdgePair<double> pair = dynamic_cast<const _FeatEdgeRefPair<double>&>(r).getEdgePair();
             for (const Record* edge :
                  {static_cast<const Record*>(&pair.reference), static_cast<const Record*>(&pair.part)}) {
                 const Fields e = fixtureEdgeFields(*edge, level);
                 f.insert(f.end(), e.begin(), e.end());
             }
             return f;
         }},
        {"GapFlush",
         [] {
             auto r = std::make_unique<_FeatGapFlush<double>>(kLocation, kOrientation, kDirection, 150.015,
                                                              -75.25);
             populateCommon(*r).setExtrusion(0.1);
             return r;
         },
         emptyOf<_FeatGapFlush<double>>(),
         [](const Record& r, int level) {
             const auto& g = dynamic_cast<const _FeatGapFlush<double>&>(r);
             Fields f = commonFields(r, level);
             append(f, g.getDirection());
             f.insert(f.end(), {g.getGap(), g.getFlush(), g.getExtrusion()});
             return f;
         }},
    };
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<KindCase, int>> {};

TEST_P(RoundTrip, ReadBackGivesTheWrittenMembers) {
    const auto& [kind, level] = GetParam();
    // Set before the write so the write and the read see the same level. The default is put back
    // when the test ends.
    const FormatLevel format(level);
    const auto original = kind.populated();
    std::istringstream is(written(*original));
    auto copy = kind.empty();
    copy->read(is);
    // The same fields function runs on both records, so whatever the reader does with members the
    // level leaves out cannot fail the comparison.
    EXPECT_EQ(kind.fields(*copy, level), kind.fields(*original, level));
    EXPECT_EQ(copy->getKey(), original->getKey());
    is >> std::ws;
    // After trailing whitespace is skipped, the stream must be at its end. A reader that stopped
    // before the end tag, or read past it, fails here.
    EXPECT_TRUE(is.eof()) << "the reader stops at the record's end";
}

// 16 kinds times 4 levels gives 64 tests, named in the form HoleLevel2.
INSTANTIATE_TEST_SUITE_P(EveryKindAtEveryLevel, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kindCases()), ::testing::Values(0, 1, 2, 3)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "Level" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Level 0 writes neither optional element, level 1 adds the deviation limit, and levels 2 and 3
// add the hole's fit option. The position checks compare the first occurrence of each tag, so for
// <MathVector that is the orientation.
TEST(FeatText, WritesTheElementsInOrderWithTheLevelGates) {
    const _FeatHole<double> hole(Point(1.5, 2, -3), MathVector(0, 0, 1), 5);
    struct Expectation {
        int level;
        bool deviationLimit;
        bool fitOption;
    };
    for (const Expectation e :
         {Expectation{0, false, false}, {1, true, false}, {2, true, true}, {3, true, true}}) {
        const FormatLevel format(e.level);
        const std::string text = written(hole);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("RefSurfaceDeviationLimit") != std::string::npos, e.deviationLimit);
        EXPECT_EQ(text.find("FitOption") != std::string::npos, e.fitOption);
        EXPECT_LT(text.find("<FeatHole>"), text.find("<GeoPoint"));
        EXPECT_LT(text.find("<GeoPoint"), text.find("<MathVector"));
        EXPECT_LT(text.find("<MathVector"), text.find("<SearchRadius"));
        EXPECT_LT(text.find("<Radius"), text.find("<Extrusion"));
        EXPECT_NE(text.find("</FeatHole>"), std::string::npos);
    }
    // At level 2 a default round slot still writes no FitOption, matching the level-3 gate in
    // RoundTrip.
    const FormatLevel format(2);
    const _FeatRoundSlot<double> slot;
    EXPECT_EQ(written(slot).find("FitOption"), std::string::npos);
    const _FeatHexHole<double> hex;
    // Raised to 3 after the hex hole is built. Only the write reads the level, and even at 3 no
    // FitOption appears.
    const FormatLevel all(3);
    EXPECT_EQ(written(hex).find("FitOption"), std::string::npos);
}

// No FormatLevel is set here, so the write uses the program's default level.
TEST(FeatText, EdgeExtrusionIsWrittenAsATruncatedUnsigned) {
    _FeatEdge<double> edge;
    edge.setExtrusion(1234.9);
    EXPECT_NE(written(edge).find("<Extrusion value=\"1234\"/>"), std::string::npos);
}

TEST(FeatText, EdgeExtrusionOutsideTheUnsignedRangeIsClamped) {
    struct Case {
        double extrusion;
        unsigned expected;
    };
    const unsigned largest = std::numeric_limits<unsigned>::max();
    for (const Case c : {Case{-5.0, 0u},
                         {std::numeric_limits<double>::quiet_NaN(), 0u},
                         {0.99, 0u},
                         {1234.9, 1234u},
                         {4294967294.5, 4294967294u},
                         {4294967295.0, largest},
                         {1e300, largest},
                         {std::numeric_limits<double>::infinity(), largest}}) {
        // Negative values, NaN and values below 1 give 0. The largest unsigned value and anything
        // above it, including infinity, give that largest value. Between these the fraction is
        // dropped: 1234.9 gives 1234 and 4294967294.5 gives 4294967294.
        EXPECT_EQ(extrusionAsUnsigned(c.extrusion), c.expected) << c.extrusion;
    }
    // A negative extrusion stored as read is written clamped.
    _FeatEdge<double> edge;
    // Hand-written edge text with no deviation limit or fit option and an extrusion of -5.
    std::istringstream is(
        "<FeatEdge>\n<GeoPoint X=\"0\" Y=\"0\" Z=\"0\"/>\n<MathVector X=\"0\" Y=\"0\" Z=\"1\"/>\n"
        "<SearchRadius value=\"0\"/>\n<MathVector X=\"1\" Y=\"0\" Z=\"0\"/>\n<Extrusion value=\"-5\"/>\n"
        "<EdgeLocation value=\"0\"/>\n<EdgeProjection value=\"0\"/>\n</FeatEdge>\n");
    edge.read(is);
    // The reader stores -5 as read, without clamping.
    EXPECT_EQ(edge.getExtrusion(), -5.0);
    // Clamping happens only on write, so the written value is 0.
    EXPECT_NE(written(edge).find("<Extrusion value=\"0\"/>"), std::string::npos);
}

// Replaces only the occurrence-th match of from, counting from 1. Each search after the first
// starts one past the previous match, so overlapping matches count separately. With too few
// matches it records a test failure and returns the text unchanged, so the read that follows still
// runs.
std::string replaced(std::string text, const std::string& from, const std::string& to, int occurrence = 1) {
    std::size_t at = std::string::npos;
    for (int i = 0; i < occurrence; ++i) {
        at = text.find(from, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) {
            ADD_FAILURE() << "fixture text has no " << from;
            return text;
        }
    }
    return text.replace(at, from.size(), to);
}

// Level-0 text has neither element. The target's 5 and 2, set beforehand, read back as 0, so a
// missing element resets the member instead of keeping its old value.
TEST(FeatText, MissingOptionalElementsReadAsZero) {
    const FormatLevel format(0);
    _FeatHole<double> hole(Point(0, 0, 0), MathVector(0, 0, 1), 1);
    std::istringstream is(written(hole));
    _FeatHole<double> target;
    target.setRefSurfaceDeviationLimit(5);
    target.setFitOption(2);
    target.read(is);
    EXPECT_EQ(target.getRefSurfaceDeviationLimit(), 0.0);
    EXPECT_EQ(target.getFitOption(), 0);
}

TEST(FeatText, FitOptionIsTruncatedTowardsZero) {
    const FormatLevel format(3);
    const _FeatHole<double> hole;
    // A default hole's level-3 text holds FitOption 0. Changing it to 2.9 makes it read as 2.
    std::istringstream is(replaced(written(hole), "<FitOption value=\"0\"/>", "<FitOption value=\"2.9\"/>"));
    _FeatHole<double> target;
    target.read(is);
    EXPECT_EQ(target.getFitOption(), 2);
}

TEST(FeatText, HexHoleReadsAFitOptionWhenOneIsThere) {
    const FormatLevel format(3);
    const _FeatHole<double> hole;
    // Hex-hole text with a fit option is built from a hole's level-3 text: FitOption is set to 1
    // and both tags are renamed. The hex reader stores the option even though the hex writer never
    // writes one.
    std::istringstream is(
        replaced(replaced(replaced(written(hole), "<FitOption value=\"0\"/>", "<FitOption value=\"1\"/>"),
                          "<FeatHole>", "<FeatHexHole>"),
                 "</FeatHole>", "</FeatHexHole>"));
    _FeatHexHole<double> target;
    target.read(is);
    EXPECT_EQ(target.getFitOption(), 1);
}

TEST(FeatText, EdgeWithoutProjectionReadsAsZero) {
    _FeatEdge<double> edge;
    edge.setEdgeProjection(6);
    // Removing the element together with its newline leaves the text otherwise valid. The target's
    // 9 then reads back as 0.
    std::istringstream is(replaced(written(edge), "<EdgeProjection value=\"6\"/>\n", ""));
    _FeatEdge<double> target;
    target.setEdgeProjection(9);
    target.read(is);
    EXPECT_EQ(target.getEdgeProjection(), 0u);
}

TEST(FeatText, DirectionsAreStoredAsReadExceptTheCorners) {
    const std::string zero = "<MathVector X=\"0\" Y=\"0\" Z=\"0\"/>";
    // The test relies on a default slot and a default corner both writing their direction as this
    // text; replaced reports a failure if it is absent.
    const std::string along = "<MathVector X=\"1\" Y=\"0\" Z=\"0\"/>";
    _FeatSquareSlot<double> slot;
    std::istringstream slotText(replaced(written(_FeatSquareSlot<double>()), along, zero));
    slot.read(slotText);
    // The slot reader stores the zero vector without error, unlike the slot setter, which raises
    // for it.
    EXPECT_EQ(slot.getDirection(), MathVector(0, 0, 0));

    _FeatCorner<double> corner;
    test::ChangeRecorder recorder;
    recorder.listenTo(corner);
    std::istringstream twice(
        replaced(written(_FeatCorner<double>()), along, "<MathVector X=\"0\" Y=\"2\" Z=\"0\"/>"));
    corner.read(twice);
    // The corner reader normalises (0,2,0) to (0,1,0). It sends the same three events that
    // setDirection sends in the setter tests, and these are the only events recorded for the whole
    // read.
    EXPECT_EQ(corner.getDirection(), MathVector(0, 1, 0));
    EXPECT_EQ(recorder.events,
              (std::vector<test::ChangeRecorder::Event>{{256, 0.0}, {512, 1.0}, {1024, 0.0}}));
}

TEST(FeatText, SphereReaderStoresCentreAndRadiusBeforeCheckingTheSearchRadius) {
    _FeatSphere<double> sphere;
    sphere.setLocation(Point(1, 2, 3));
    sphere.setRadius(7);
    sphere.setSearchRadius(4);
    std::istringstream is(
        replaced(written(sphere), "<SearchRadius value=\"4\"/>", "<SearchRadius value=\"-4\"/>"));
    _FeatSphere<double> target;
    test::ChangeRecorder recorder;
    recorder.listenTo(target);
    // The negative search radius makes the reader throw, but location and radius were already
    // stored. Only the centre's three events appear, so the reader stores the radius without the
    // 256 event that setRadius sends.
    test::expectSameError(
        [&] { target.read(is); },
        test::raises<EFeatNegativeSearchRadius>("SearchRadius value must be greater or equal to zero"));
    EXPECT_EQ(target.getLocation(), Point(1, 2, 3));
    EXPECT_EQ(target.getRadius(), 7.0);
    EXPECT_EQ(recorder.events, (std::vector<test::ChangeRecorder::Event>{{1, 1.0}, {2, 2.0}, {4, 3.0}}));
}

TEST(FeatText, LookAheadRewindsAndAFailedStreamStaysFailed) {
    std::istringstream present("  <FitOption value=\"1\"/>");
    // lookAheadFor skips leading whitespace and reports whether what follows contains the name. It
    // puts the read position back in both outcomes.
    EXPECT_TRUE(lookAheadFor(present, "FitOption"));
    EXPECT_EQ(present.tellg(), 0);

    std::istringstream other("<Radius value=\"1\"/>");
    EXPECT_FALSE(lookAheadFor(other, "FitOption"));
    EXPECT_EQ(other.tellg(), 0);

    std::istringstream lookalike("<MyFitOptionToo value=\"1\"/>");
    // The match is by substring, so a longer tag containing the name counts.
    EXPECT_TRUE(lookAheadFor(lookalike, "FitOption"));

    std::istringstream atEnd("   ");
    EXPECT_FALSE(lookAheadFor(atEnd, "FitOption"));
    // At end of input it returns false and the fail bit stays set, so later reads on this stream
    // fail until the state is cleared.
    EXPECT_TRUE(atEnd.fail());
}

// A valid record of the kind with one piece of its text changed, and the error its reader must raise.
struct ReadErrorCase {
    std::string name;
    std::function<std::unique_ptr<Record>()> record;
    std::string from;
    std::string to;
    // Which match of from to change, counting from 1. In edge text, 2 picks the direction vector,
    // which follows the orientation.
    int occurrence;
    std::function<void()> expected;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadErrors, RaiseTheStageError) {
    const ReadErrorCase& c = GetParam();
    // Level 3 writes every optional element, so the fit-option cases have an element to damage.
    const FormatLevel format(3);
    const auto source = c.record();
    std::istringstream is(replaced(written(*source), c.from, c.to, c.occurrence));
    // Like the source, a freshly built record of the kind; the reader only needs the right type.
    auto target = c.record();
    test::expectSameError([&] { target->read(is); }, c.expected);
}

template <class Error> std::function<void()> raises(const char* description) {
    return test::raises<Error>(description);
}

// A misspelt tag or attribute name makes one point or vector element unreadable and leaves the
// rest of the text intact.
const std::string kPoint = "<GeoPoint X";
const std::string kBadPoint = "<GeoPont X";
const std::string kVector = "<MathVector X";
const std::string kBadVector = "<MathVector W";

// The expected error shows which stage failed. A damaged deviation limit fails the hole's common
// stage, and a fit option of 1e30 fails the fit-option stage just as a misspelt one does. A hex
// hole rejects text tagged FeatHole. Some inner errors pass through unwrapped: the GeoLine header
// error in a line range, and the FeatEdge errors for an edge pair's own members and inner edges. A
// fixture edge instead wraps its edge-stage failure in its own error. Occurrence 2 picks direction
// vectors, or the second SearchDirection in pair text.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ReadErrors,
    ::testing::Values(
        ReadErrorCase{"HoleStartTag", emptyOf<_FeatHole<double>>(), "<FeatHole>", "<FeatHoles>", 1,
                      raises<EFeatIOBadHeader>("Cannot read FeatHole start tag from stream")},
        ReadErrorCase{"HoleEndTag", emptyOf<_FeatHole<double>>(), "</FeatHole>", "</FeatHol>", 1,
                      raises<EFeatIOBadFooter>("Cannot read FeatHole end tag from stream")},
        ReadErrorCase{"HoleCommon", emptyOf<_FeatHole<double>>(), kPoint, kBadPoint, 1,
                      raises<EFeatIOHoleNotRead>("Cannot read FeatHole common attributes from stream")},
        ReadErrorCase{"HoleDeviationLimit", emptyOf<_FeatHole<double>>(), "<RefSurfaceDeviationLimit value",
                      "<RefSurfaceDeviationLimit valeu", 1,
                      raises<EFeatIOHoleNotRead>("Cannot read FeatHole common attributes from stream")},
        ReadErrorCase{"HoleRadius", emptyOf<_FeatHole<double>>(), "<Radius value", "<Radius vlue", 1,
                      raises<EFeatIOHoleNotRead>("Cannot read FeatHole-specific attributes from stream")},
        ReadErrorCase{
            "HoleFitOption", emptyOf<_FeatHole<double>>(), "<FitOption value", "<FitOption valu", 1,
            raises<EFeatIOCircleFitOptionNotRead>("Cannot read FeatHole circle-fit option from stream")},
        ReadErrorCase{
            "HoleFitOptionOutOfRange", emptyOf<_FeatHole<double>>(), "<FitOption value=\"0\"",
            "<FitOption value=\"1e30\"", 1,
            raises<EFeatIOCircleFitOptionNotRead>("Cannot read FeatHole circle-fit option from stream")},
        ReadErrorCase{"HexHoleBody", emptyOf<_FeatHexHole<double>>(), "<Extrusion value", "<Extrusion val", 1,
                      raises<EFeatIOHoleNotRead>("Cannot read FeatHexHole body from stream")},
        ReadErrorCase{"HexHoleStartTag", emptyOf<_FeatHexHole<double>>(), "<FeatHexHole>", "<FeatHole>", 1,
                      raises<EFeatIOBadHeader>("Cannot read FeatHexHole start tag from stream")},
        ReadErrorCase{
            "RoundSlotCommon", emptyOf<_FeatRoundSlot<double>>(), "<Width value", "<Widht value", 1,
            raises<EFeatIORoundSlotNotRead>("Cannot read FeatRoundSlot common attributes from stream")},
        ReadErrorCase{"RoundSlotRadius", emptyOf<_FeatRoundSlot<double>>(), "<Radius value", "<Radius valeu",
                      1, raises<EFeatIORoundSlotNotRead>("Cannot read FeatRoundSlot radius from stream")},
        ReadErrorCase{"RoundSlotFitOption", emptyOf<_FeatRoundSlot<double>>(), "<FitOption value",
                      "<FitOption x", 1,
                      raises<EFeatIORoundSlotFitOptionNotRead>(
                          "Cannot read FeatRoundSlot slot-fit option from stream")},
        ReadErrorCase{
            "SquareSlotDirection", emptyOf<_FeatSquareSlot<double>>(), kVector, kBadVector, 2,
            raises<EFeatIOSquareSlotNotRead>("Cannot read FeatSquareSlot common attributes from stream")},
        ReadErrorCase{
            "CylinderCommon", emptyOf<_FeatCylinder<double>>(), kVector, kBadVector, 1,
            raises<EFeatIOCylinderNotRead>("Cannot read FeatCylinder common attributes from stream")},
        ReadErrorCase{
            "CylinderLength", emptyOf<_FeatCylinder<double>>(), "<Length value", "<Length valeu", 1,
            raises<EFeatIOCylinderNotRead>("Cannot read FeatCylinder-specific attributes from stream")},
        ReadErrorCase{"SphereCenter", emptyOf<_FeatSphere<double>>(), kPoint, kBadPoint, 1,
                      raises<EFeatIOSphereNotRead>("Cannot read FeatSphere center from stream")},
        ReadErrorCase{"SphereRadius", emptyOf<_FeatSphere<double>>(), "<Radius value", "<Radius valeu", 1,
                      raises<EFeatIOSphereNotRead>("Cannot read FeatSphere-specific attributes from stream")},
        ReadErrorCase{"CornerCommon", emptyOf<_FeatCorner<double>>(), "<SearchRadius value",
                      "<SearchRadius valeu", 1,
                      raises<EFeatIOCornerNotRead>("Cannot read FeatCorner common attributes from stream")},
        ReadErrorCase{"CornerDirection", emptyOf<_FeatCorner<double>>(), kVector, kBadVector, 2,
                      raises<EFeatIOCornerNotRead>("Cannot read FeatCorner direction vector from stream")},
        ReadErrorCase{
            "CornerZeroDirection", emptyOf<_FeatCorner<double>>(), "<MathVector X=\"1\" Y=\"0\" Z=\"0\"/>",
            "<MathVector X=\"0\" Y=\"0\" Z=\"0\"/>", 1,
            raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as corner direction")},
        ReadErrorCase{
            "STypeCornerDirection", emptyOf<_FeatSTypeCorner<double>>(), kVector, kBadVector, 2,
            raises<EFeatIOSTypeCornerNotRead>("Cannot read FeatSTypeCorner common attributes from stream")},
        ReadErrorCase{
            "STypeCornerZeroDirection", emptyOf<_FeatSTypeCorner<double>>(),
            "<MathVector X=\"1\" Y=\"0\" Z=\"0\"/>", "<MathVector X=\"0\" Y=\"0\" Z=\"0\"/>", 1,
            raises<EFeatDegenerateDirectionVector>("Cannot accept degenerate vector as corner direction")},
        ReadErrorCase{
            "VertexCorner", emptyOf<_FeatVertexCorner<double>>(), kPoint, kBadPoint, 1,
            raises<EFeatIOCornerNotRead>("Cannot read FeatVertexCorner common attributes from stream")},
        ReadErrorCase{"Patch", emptyOf<_FeatPatch<double>>(), kVector, kBadVector, 1,
                      raises<EFeatIOPatchNotRead>("Cannot read FeatPatch common attributes from stream")},
        ReadErrorCase{"MinRange", emptyOf<_FeatMinRange<double>>(), kPoint, kBadPoint, 1,
                      raises<EFeatIOPatchNotRead>("Cannot read FeatMinRange common attributes from stream")},
        ReadErrorCase{"LineRange", emptyOf<_FeatLineRange<double>>(), kPoint, kBadPoint, 1,
                      raises<EFeatIOPatchNotRead>("Cannot read FeatLineRange common attributes from stream")},
        ReadErrorCase{"LineRangeLine", emptyOf<_FeatLineRange<double>>(), "<GeoLine>", "<GeoLane>", 1,
                      raises<EGeoIOBadHeader>(NO_WHAT)},
        ReadErrorCase{"EdgeCommon", emptyOf<_FeatEdge<double>>(), kPoint, kBadPoint, 1,
                      raises<EFeatIOEdgeNotRead>("Cannot read FeatEdge common attributes from stream")},
        ReadErrorCase{"EdgeDirection", emptyOf<_FeatEdge<double>>(), kVector, kBadVector, 2,
                      raises<EFeatIOEdgeNotRead>("Cannot read FeatEdge direction from stream")},
        ReadErrorCase{"EdgeExtrusion", emptyOf<_FeatEdge<double>>(), "<Extrusion value", "<Extrusion valeu",
                      1, raises<EFeatIOEdgeNotRead>("Cannot read FeatEdge extrusion from stream")},
        ReadErrorCase{"EdgeLocation", emptyOf<_FeatEdge<double>>(), "<EdgeLocation value",
                      "<EdgeLocation valeu", 1,
                      raises<EFeatIOEdgeNotRead>("Cannot read FeatEdge edge location from stream")},
        ReadErrorCase{
            "FixtureEdgeCommon", emptyOf<_FeatFixtureEdge<double>>(), "<EdgeLocation value",
            "<EdgeLocation valeu", 1,
            raises<EFeatIOFixtureEdgeNotRead>("Cannot read FeatFixtureEdge common attributes from stream")},
        ReadErrorCase{
            "FixtureEdgeSearchDirection", emptyOf<_FeatFixtureEdge<double>>(), "<SearchDirection value",
            "<SearchDirection valeu", 1,
            raises<EFeatIOFixtureEdgeNotRead>("Cannot read FeatFixtureEdge search direction from stream")},
        ReadErrorCase{"EdgeRefPairCommonPassesThrough", emptyOf<_FeatEdgeRefPair<double>>(), kPoint,
                      kBadPoint, 1,
                      raises<EFeatIOEdgeNotRead>("Cannot read FeatEdge common attributes from stream")},
        ReadErrorCase{"EdgeRefPairPairStart", emptyOf<_FeatEdgeRefPair<double>>(), "<EdgePair>",
                      "<EdgePairs>", 1,
                      raises<EFeatIOBadHeader>("Cannot read FeatEdgeRefPair start tag from stream")},
        ReadErrorCase{"EdgeRefPairPairEnd", emptyOf<_FeatEdgeRefPair<double>>(), "</EdgePair>",
                      "</EdgePairs>", 1,
                      raises<EFeatIOBadFooter>("Cannot read FeatEdgeRefPair end tag from stream")},
        ReadErrorCase{
            "EdgeRefPairInnerEdge", emptyOf<_FeatEdgeRefPair<double>>(), "<SearchDirection value",
            "<SearchDirection valeu", 2,
            raises<EFeatIOFixtureEdgeNotRead>("Cannot read FeatFixtureEdge search direction from stream")},
        ReadErrorCase{
            "GapFlushCommon", emptyOf<_FeatGapFlush<double>>(), kPoint, kBadPoint, 1,
            raises<EFeatIOGapFlushNotRead>("Cannot read FeatGapFlush common attributes from stream")},
        ReadErrorCase{
            "GapFlushFlush", emptyOf<_FeatGapFlush<double>>(), "<Flush value", "<Flush valeu", 1,
            raises<EFeatIOGapFlushNotRead>("Cannot read FeatGapFlush-specific attributes from stream")}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace ZELM
