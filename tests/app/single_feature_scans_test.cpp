/*
 * Runs whole single-feature commands of the document over noise-free synthetic scans and checks
 * each text box they show, then checks how a sphere fit writes per-point deviations into the scans
 * for colouring. Each parameterised case supplies a scan factory, a command called through a
 * member pointer, the nominal flag, the scripted prompts and the boxes expected in order. The test
 * hands the scan to the document, scripts the dialogs and runs the command. The colouring tests
 * read each point's deviation back from its extension list and compare the values, and their
 * extremes, with the renderer's range.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "core/scan_set.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "tests/app/single_feature_test_support.h"
#include "tests/support/synthetic_scan.h"

// Whole single-feature commands over noise-free synthetic scans: every fit finds its target where it
// was put, so the boxes are known to the last digit. A kind whose extractor exists gets its row here.
namespace {

namespace ts = ZELM::testing_support;
namespace script = single_feature_script;
using ZELM::MathVector;
using Command = void (CRVDataViewDoc::*)();

// Lengths are in micrometres: a radius of 12700 shows in the box as 12.700 mm. The pose places the
// cap's centre at the given point, and lines are as far apart as points along a line.
std::unique_ptr<ZELM::_ScanSet<double>> sphereAt(const MathVector& centre, double radius = 12700.0) {
    ts::ScanOptions options;
    options.pose = ts::makePose(10.0, -20.0, centre);
    options.lineSpacing = 400.0;
    options.pointSpacing = 400.0;
    ts::SphereCap cap;
    cap.radius = radius;
    return ts::scanSphereCap(cap, options);
}

// A plate of default dimensions under a pose with zero for both leading arguments, with points
// twice as dense along a line as between lines.
std::unique_ptr<ZELM::_ScanSet<double>> plateAt(const MathVector& centre) {
    ts::ScanOptions options;
    options.pose = ts::makePose(0.0, 0.0, centre);
    options.lineSpacing = 400.0;
    options.pointSpacing = 200.0;
    return ts::scanPlateWithHole(ts::PlateWithHole{}, options);
}

// 100000, 50000 and 20000 micrometres show as 100.000, 50.000 and 20.000 mm in the expected boxes.
const MathVector kSphereCentre(100000.0, 50000.0, 20000.0);

// One row of the parameterised suite; the test reads every field of it.
struct ScanCase {
    const char* name;
    // Called on the document with no arguments, so the row picks the feature kind.
    Command command;
    bool nominal;
    // A factory rather than a ready set, so every run builds its own scan and hands ownership to
    // the document.
    std::function<std::unique_ptr<ZELM::_ScanSet<double>>()> scan;
    // Queues every dialog the command opens before it reports; rows whose command asks nothing
    // pass an empty lambda.
    void (*prompts)(ScriptedUI&);
    std::vector<std::string> boxes; // the report, then every statistics box
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleFeatureScans : public SingleFeatureTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SingleFeatureScans, ShowReportAndStatistics) {
    const ScanCase& c = GetParam();
    // release() passes the raw pointer into the document's list, which holds it from then on.
    doc_->scanSets().push_back(c.scan().release());
    doc_->useFeatNominal = c.nominal;
    // Prompts are scripted before the result boxes, the order in which the command reaches them.
    c.prompts(ui_);
    for (const std::string& box : c.boxes) {
        // One expectation per box, taken in the row's order, report first.
        ui_.expectResult(box);
    }
    (doc_.get()->*c.command)();
    // Exactly one fitted feature reaches the renderer.
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 1u);
    EXPECT_EQ(logEntries().size(), 1u); // nothing of a single-feature command is logged
}

const std::string kSphereBox =
    "Center:\r\nX =      100.000 mm\r\nY =       50.000 mm\r\nZ =       20.000 mm\r\n\r\n"
    "Radius =       12.700 mm\r\n";
// All errors are zero because every point of the cap lies on the sphere the fit finds.
const std::string kSphereStatistics = "Sphere Measurement:\r\n\r\nRadius Statistics:\r\n"
                                      " Avg. Radius =   12.700 mm\r\n\r\n Total Points  =   2348\r\n\r\n"
                                      " Avg. Error    =  0.000 mm\r\n 1-sigma Error =  0.000 mm\r\n"
                                      " Max Error     =  0.000 mm\r\n";

const ScanCase kScans[] = {
    {"Sphere",
     &CRVDataViewDoc::OnSphere,
     false,
     [] { return sphereAt(kSphereCentre); },
     [](ScriptedUI&) {},
     {kSphereBox, kSphereStatistics}},
    {"SphereNominal",
     &CRVDataViewDoc::OnSphere,
     true,
     [] { return sphereAt(kSphereCentre); },
     [](ScriptedUI& ui) {
         // Location, orientation and data selection are confirmed without a direction, then 12.7
         // is typed over the shown 0.000 radius; the boxes match the plain Sphere row.
         script::nominals(ui, false);
         ui.expectEdit("User Input", {"Radius", "0.000"}, std::vector<std::string>{"12.7"});
     },
     {kSphereBox, kSphereStatistics}},
    {"Hole",
     &CRVDataViewDoc::OnHole,
     false,
     [] { return plateAt(MathVector(-30000.0, 70000.0, 15000.0)); },
     [](ScriptedUI& ui) { script::holeSettings(ui); },
     {"Center:\r\nX =      -30.000 mm\r\nY =       70.000 mm\r\nZ =       15.000 mm\r\n\r\n"
      "Normal:\r\ni =     0.000000\r\nj =     0.000000\r\nk =    -1.000000\r\n\r\nRadius =        5.000 "
      "mm\r\n",
      "Hole Measurement:\r\n\r\nRadius Statistics:\r\n Avg. Radius =    5.027 mm\r\n\r\n Total Points  =     "
      "34\r\n\r\n"
      " Avg. Error    =  0.027 mm\r\n 1-sigma Error =  0.024 mm\r\n Max Error     =  0.064 mm\r\n",
      "Hole Measurement:\r\n\r\nReference Plane Statistics:\r\n Avg. Value = (N/A) 0.0 mm\r\n\r\n"
      " Total Points  =   3346\r\n\r\n Avg. Error    =  0.000 mm\r\n 1-sigma Error =  0.000 mm\r\n"
      " Max Error     =  0.000 mm\r\n"}},
    {"Patch",
     &CRVDataViewDoc::OnPatch,
     false,
     [] { return plateAt(MathVector(-30000.0, 70000.0, 15000.0)); },
     [](ScriptedUI&) {},
     {"Center:\r\nX =      -30.000 mm\r\nY =       70.000 mm\r\nZ =       15.000 mm\r\n\r\n"
      "Normal:\r\n( 0.000000,  -0.000000,  1.000000 )\r\n\r\n",
      "Patch Measurement:\r\n\r\nDeviation Statistics:\r\n Avg. Value = (N/A) 0.0 mm\r\n\r\n"
      " Total Points  =  19328\r\n\r\n Avg. Error    =  0.000 mm\r\n 1-sigma Error =  0.000 mm\r\n"
      " Max Error     =  0.000 mm\r\n"}},
};

// Test names come from the name field, so each row's name must be unique and valid as a gtest
// name.
INSTANTIATE_TEST_SUITE_P(Kinds, SingleFeatureScans, ::testing::ValuesIn(kScans),
                         [](const auto& info) { return std::string(info.param.name); });

class SphereColouring : public SingleFeatureTest {
protected:
    // Deviations stored on the points of a set, in walking order; NaN for a point without one.
    static std::vector<double> deviations(const ZELM::_ScanSet<double>& set) {
        std::vector<double> found;
        for (const auto* surface : set.surfaces) {
            for (const auto* frame : surface->frames) {
                // A frame without a scan line adds no entry, not even NaN, so the count is the
                // points of scan lines only.
                if (!frame->hasScanLine()) {
                    continue;
                }
                for (const auto* point : frame->getScanLine()->points) {
                    // A point with no extension list, or whose lookup does not yield
                    // ScanPointExtData (dynamic_cast gives null), records NaN.
                    const auto* list = point->extensionList();
                    const auto* item = list ? dynamic_cast<const ZELM::ScanPointExtData<double>*>(
                                                  list->lookupItem(ZELM::ScanPointExtDataKey))
                                            : nullptr;
                    found.push_back(item ? item->getData() : std::nan(""));
                }
            }
        }
        return found;
    }
};

// One line of five points: 1500.7 out, 20.9 in, a NaN point, on the sphere, 3 out.
TEST_F(SphereColouring, TruncatesAndSkipsNonFiniteDeviations) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ZELM::_ScanSet<double> set;
    auto* surface = new ZELM::_ScanSurface<double>();
    set.surfaces.push_back(surface);
    auto* frame = new ZELM::_ScanFrame<double>();
    auto* line = new ZELM::_ScanLine<double>(0);
    // Points lie at x + 5000 from a centre at x = 5000, so their distances are 11500.7, 9979.1,
    // NaN, 10000 and 10003; minus the radius 10000 that gives 1500.7, -20.9, NaN, 0 and 3.
    for (double x : {11500.7, 9979.1, nan, 10000.0, 10003.0}) {
        line->points.push_back(new ZELM::_ScanPoint<double>(x + 5000.0, 2000.0, -3000.0));
    }
    frame->setScanLine(line);
    surface->frames.push_back(frame);
    surface->complete = 1;
    const ZELM::_GeoPoint<double> centre(5000.0, 2000.0, -3000.0);

    for (int run = 0; run < 2; ++run) { // the second run overwrites the items of the first
        // Truncation toward zero gives 1500 and -20, and the NaN point stays out of the range, so
        // it spans -20 to 1500.
        const auto [minimum, maximum] = doc_->colourBySphereDeviation(set, centre, 10000.0);
        EXPECT_EQ(minimum, -20.0f);
        EXPECT_EQ(maximum, 1500.0f);
        const auto found = deviations(set);
        ASSERT_EQ(found.size(), 5u);
        EXPECT_EQ(found[0], 1500.0);
        EXPECT_EQ(found[1], -20.0);
        // NaN both when no item was written and when an item holds NaN, so either behaviour
        // passes.
        EXPECT_TRUE(std::isnan(found[2]));
        EXPECT_EQ(found[3], 0.0);
        EXPECT_EQ(found[4], 3.0);
        // After two runs the first point still has one item, so a rerun replaces the item instead
        // of adding one.
        EXPECT_EQ(line->points[0]->extensionList()->size(), 1u);
    }
}

TEST_F(SphereColouring, OneOfTwoSetsWhenNotMerged) {
    doc_->scanSets().push_back(sphereAt(kSphereCentre).release());
    doc_->scanSets().push_back(sphereAt(MathVector(0.0, 0.0, 0.0), 15000.0).release());
    // The back cap has radius 15000 about the origin, so against radius 14000 each of its points
    // first gets a deviation of 1000.
    doc_->colourBySphereDeviation(*doc_->scanSets().back(), ZELM::_GeoPoint<double>(), 14000.0);
    // Answering No fits one set; the boxes equal kSphereBox, so the set fitted is the front one at
    // kSphereCentre.
    ui_.expectMessage("Merge all scan sets?", "Orbisk", MessageButtons::YesNo, MessageAnswer::No)
        .expectResult(kSphereBox)
        .expectResult(kSphereStatistics);
    doc_->OnSphere();
    for (double d : deviations(*doc_->scanSets().front())) {
        EXPECT_EQ(d, 0.0);
    }
    for (double d : deviations(*doc_->scanSets().back())) { // no stale deviation of the call above
        EXPECT_TRUE(std::isnan(d));
    }
    // The fitted set's deviations are all zero, so the renderer's range collapses to 0.
    EXPECT_EQ(doc_->renderer().getDeviationMinimum(), 0.0);
    EXPECT_EQ(doc_->renderer().getDeviationMaximum(), 0.0);
}

// Two caps of radii 20 um apart about one centre (close enough for their points to place it): the merged
// fit lies between them, and the deviations land on the document's own points, whose extremes are the
// renderer's range.
TEST_F(SphereColouring, MergedSetsColourTheDocumentsPoints) {
    // Radii 12000 and 12020 about one centre: the merged fit gives 12010, so every point lies 10
    // inside or outside, which is the 0.010 mm average, sigma and maximum below.
    doc_->scanSets().push_back(sphereAt(kSphereCentre, 12000.0).release());
    doc_->scanSets().push_back(sphereAt(kSphereCentre, 12020.0).release());
    ui_.expectMessage("Merge all scan sets?", "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes)
        .expectResult("Center:\r\nX =      100.000 mm\r\nY =       50.000 mm\r\nZ =       20.000 mm\r\n\r\n"
                      "Radius =       12.010 mm\r\n")
        .expectResult(
            "Sphere Measurement:\r\n\r\nRadius Statistics:\r\n Avg. Radius =   12.010 mm\r\n\r\n"
            " Total Points  =   4230\r\n\r\n Avg. Error    =  0.010 mm\r\n 1-sigma Error =  0.010 mm\r\n"
            " Max Error     =  0.010 mm\r\n");
    doc_->OnSphere();
    std::vector<double> all;
    for (const auto* set : doc_->scanSets()) {
        const auto found = deviations(*set);
        all.insert(all.end(), found.begin(), found.end());
    }
    ASSERT_FALSE(all.empty());
    // Every deviation is whole, which shows the truncation, and finite, since no point of either
    // set is skipped.
    EXPECT_TRUE(
        std::all_of(all.begin(), all.end(), [](double d) { return std::isfinite(d) && d == std::trunc(d); }));
    const auto [low, high] = std::minmax_element(all.begin(), all.end());
    // The inner cap lies below the fitted radius and gives negatives; the outer cap gives
    // positives.
    EXPECT_LT(*low, 0.0);
    EXPECT_GT(*high, 0.0);
    // The renderer's range is exactly the extremes written on the document's points.
    EXPECT_EQ(doc_->renderer().getDeviationMinimum(), *low);
    EXPECT_EQ(doc_->renderer().getDeviationMaximum(), *high);
}

} // namespace
