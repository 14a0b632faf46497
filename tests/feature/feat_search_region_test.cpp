/*
 * Checks three pieces of the extraction support against small hand-built scans: the scratch copy
 * made by _makeExtractionScratch, the adapter from bindMemberCallback as forEachPoint drives it,
 * and markSearchRegion on a _FeatPatch. Each test builds its input with lineOf, which makes one
 * surface holding one frame holding one line. Levels are read back through fitPoint, which works
 * only on the scratch copy. The search-region cases preset each point's level, mark the region
 * once, and compare the whole list of levels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/scan_cursor.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "feature/feat_callbacks.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_extraction.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_patch.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_vertex_corner.h"
#include "fit/feat_scan_point.h"

namespace ZELM {
namespace {

// One surface, one frame, one line holding the given points.
std::unique_ptr<_ScanSet<double>> lineOf(const std::vector<MathVector>& points) {
    auto line = new _ScanLine<double>(0);
    // Points keep the order given, so index i in the vector is index i for fitPoint later.
    for (const MathVector& p : points) {
        line->points.push_back(new _ScanPoint<double>(p.x, p.y, p.z));
    }
    auto frame = new _ScanFrame<double>();
    frame->setScanLine(line);
    auto surface = new _ScanSurface<double>();
    surface->addFrame(frame);
    // The scratch test expects this value to reach the copy.
    surface->complete = 1;
    auto set = std::make_unique<_ScanSet<double>>();
    set->surfaces.push_back(surface);
    return set;
}

// The reference dynamic_cast throws std::bad_cast when the point is not a _FeatScanPoint. Use this
// on the set returned by _makeExtractionScratch, because lineOf itself fills its line with plain
// _ScanPoint objects.
_FeatScanPoint<double>& fitPoint(_ScanSet<double>& set, std::size_t i) {
    return dynamic_cast<_FeatScanPoint<double>&>(*set.surfaces[0]->frames[0]->getScanLine()->points[i]);
}

// Two points show both rules: the second point reads back as 4, 5, 6, and each point gets level
// 100.
TEST(ExtractionScratch, CopiesTheInputIntoFitPointsAtLevel100) {
    const auto input = lineOf({{1, 2, 3}, {4, 5, 6}});
    const auto scratch = _makeExtractionScratch(*input);
    ASSERT_EQ(scratch->surfaces.size(), 1u);
    EXPECT_EQ(scratch->surfaces[0]->complete, 1);
    EXPECT_EQ(fitPoint(*scratch, 1).getPoint(), _GeoPoint<double>(4, 5, 6));
    EXPECT_EQ(fitPoint(*scratch, 0).level, 100);
    EXPECT_EQ(fitPoint(*scratch, 1).level, 100);
}

TEST(BindMemberCallback, VisitsEveryPointThroughTheMemberFunction) {
    struct Visitor {
        void visit(ScanCursor& cursor) {
            ++count;
            sumX += cursor.point->getPoint()[0];
        }
        int count = 0;
        double sumX = 0;
    } visitor;
    const auto input = lineOf({{1, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    ScanCursor cursor;
    // forEachPoint returns the number of points it visited. With x values 1, 2 and 4 the visitor
    // is called three times and sums 7.
    EXPECT_EQ(input->forEachPoint(bindMemberCallback(visitor, &Visitor::visit), cursor), 3);
    EXPECT_EQ(visitor.count, 3);
    EXPECT_EQ(visitor.sumX, 7.0);
}

// Axis along z through the origin. The points: inside the cylinder of radius 5 and the band of 2
// (starting set aside), inside the cylinder only, inside the band only, outside both, and one below
// every candidate level.
const std::vector<MathVector> kPoints = {{1, 0, 0}, {1, 0, 10}, {10, 0, 0}, {10, 0, 10}, {0, 0, 0}};
// Indexed like kPoints: the first point starts at 1, the last at 0, and the three between at 100.
const std::vector<int> kStartLevels = {1, 100, 100, 100, 0};

struct RegionCase {
    std::string name;
    double searchRadius;
    double deviationLimit;
    std::vector<int> levels;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchRegion : public ::testing::TestWithParam<RegionCase> {};

// The expected lists give the rule. A point ends at 100 when it lies inside every volume whose
// size is nonzero. A level-100 point outside that region drops to 1. The level-0 point is never
// touched. In CylinderOnly, (1,0,10) lies within 5 of the z axis and stays at 100, while (10,0,0)
// and (10,0,10) drop to 1. With both sizes zero nothing changes, not even the first point's 1.
TEST_P(SearchRegion, LabelsThePointsInsideEveryVolumeSet) {
    const RegionCase& c = GetParam();
    const auto input = lineOf(kPoints);
    const auto scratch = _makeExtractionScratch(*input);
    for (std::size_t i = 0; i < kStartLevels.size(); ++i) {
        fitPoint(*scratch, i).level = kStartLevels[i];
    }
    // The origin and the z direction give the axis that kPoints is laid out around.
    _FeatPatch<double> record(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1));
    record.setSearchRadius(c.searchRadius);
    record.setRefSurfaceDeviationLimit(c.deviationLimit);

    EXPECT_EQ(record.markSearchRegion(*scratch, 1, 100), 0);

    std::vector<int> levels;
    for (std::size_t i = 0; i < kPoints.size(); ++i) {
        levels.push_back(fitPoint(*scratch, i).level);
    }
    EXPECT_EQ(levels, c.levels);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SearchRegion,
                         ::testing::Values(RegionCase{"CylinderAndBand", 5, 2, {100, 1, 1, 1, 0}},
                                           RegionCase{"CylinderOnly", 5, 0, {100, 100, 1, 1, 0}},
                                           RegionCase{"BandOnly", 0, 2, {100, 1, 100, 1, 0}},
                                           RegionCase{"Neither", 0, 0, kStartLevels}),
                         [](const auto& info) { return info.param.name; });

// A default pair is given a one-point input, and extract must return nullptr instead of a record.
TEST(EdgeReferencePair, GivesNoRecordFromExtract) {
    const auto input = lineOf({{0, 0, 0}});
    _FeatEdgeRefPair<double> pair;
    EXPECT_EQ(pair.extract(*input), nullptr);
}

} // namespace
} // namespace ZELM
