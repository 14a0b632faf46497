/*
 * Tests the text LML reader and writer. The format is a tab-separated header of pass count, scale
 * and a third field, then for each pass a line of name and group and frame counts and a group name
 * line. Frame lines give name, number, point count, value, a further field and six values, and
 * point lines follow them. Reads are checked by shape in micrometres and by frame info. A
 * parameterised table maps each text to success, to a failure at opening, or to a failure in a
 * pass that leaves the caller's list alone. Writes are checked as exact text and by reading them
 * back.
 */
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/lml_reader.h"
#include "core/lml_writer.h"
#include "tests/core/scan_file_bytes.h"
#include "tests/core/scan_file_sets.h"

namespace {

using namespace ZELM;
using namespace orbisk_test;

// Two passes announced at 2 mm per file unit: a pass with a frame without points between two frames, then
// a pass without frames.
const std::string lumoraText = "2\t2\t2 rest of the header line\n"
                               "ScanPass1\t1\t3\n"
                               "G1\n"
                               "F1\t7\t2\t5\t0\t0.25\t0.5\t1\t2\t4\t8\n"
                               "1\t2\t3\n"
                               "0.5\t-0.25\t+0\n"
                               "F2\t8\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                               "F3\t9\t1\t-1\t0\t-1\t0\t0\t0\t0\t1.5\n"
                               "4e0\t5\t6\n"
                               "ScanPass2\t1\t0\n"
                               "1\n";

// Scale 2 with micrometres: 1 becomes 2000 and 0.5 becomes 1000; the "+0" and "4e0" forms in the
// text are accepted.
const SurfaceShape firstPass = {{true, {{2000, 4000, 6000}, {1000, -500, 0}}},
                                {true, {{8000, 10000, 12000}}}};

TEST(LmlReader, ReadsEveryPassAndScalesToMicrometres) {
    TempFile file("passes.lml");
    file.write(lumoraText);
    _TransLMLReader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));

    // The second pass, one group and no frames, gives an empty surface.
    EXPECT_EQ(shapeOf(*set), (SetShape{firstPass, {}}));
    // Unlike LMB files, the frame info takes the name on the frame line, here "F1", not the
    // group's.
    EXPECT_EQ(frameInfoOf(*set, 0, 0), (FrameInfoShape{"F1", 7, 2, 5, {0.25, 0.5, 1, 2, 4, 8}}));
    EXPECT_EQ(frameInfoOf(*set, 0, 1), (FrameInfoShape{"F3", 9, 1, -1, {-1, 0, 0, 0, 0, 1.5}}));
    // Even the pass without frames is marked complete.
    EXPECT_EQ(set->surfaces[1]->complete, 1);
}

TEST(LmlReader, GivesEachPassASetOfItsOwn) {
    TempFile file("passes.lml");
    file.write(lumoraText);
    _TransLMLReader<double> reader;
    ScanSetList<double> sets;
    reader.read(file.path(), sets);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(shapeOf(*sets.front()), (SetShape{firstPass}));
    EXPECT_EQ(shapeOf(*sets.back()), (SetShape{{}}));
    for (_ScanSet<double>* set : sets)
        delete set;
}

struct LmlCase {
    const char* name;
    std::string text;
    int surfaces; // surfaces of a successful read; -1 when opening fails, -2 when a pass fails
};
// Named by its case in test output.
inline void PrintTo(const LmlCase& c, std::ostream* os) {
    *os << c.name;
}

class LmlReaderCase : public testing::TestWithParam<LmlCase> {};

// A pass that fails loads nothing of the file: the caller's list stays as it was.
TEST_P(LmlReaderCase, EndsAsTheFormatSays) {
    TempFile file("case.lml");
    file.write(GetParam().text);
    _TransLMLReader<double> reader;
    // -1 and -2 stand for the expected failure, so one field holds both failures and surface
    // counts.
    if (GetParam().surfaces == -1) {
        EXPECT_THROW(reader.read(file.path()), ETransFileOpenFailed);
        return;
    }
    if (GetParam().surfaces == -2) {
        // The delete frees the set if the read wrongly succeeds.
        EXPECT_THROW(delete reader.read(file.path()), ETransReadScanSectionFailed);
        ScanSetList<double> sets{new _ScanSet<double>(0)};
        EXPECT_THROW(reader.read(file.path(), sets), ETransReadScanSectionFailed);
        EXPECT_EQ(sets.size(), 1u);
        for (_ScanSet<double>* set : sets)
            delete set;
        return;
    }
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));
    EXPECT_EQ(set->surfaces.size(), static_cast<std::size_t>(GetParam().surfaces));
}

// One pass of one frame that announces one point, with the point line left to each case.
const std::string onePointPass = "1\t1\t2\nP\t1\t1\nG\nF\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\n";

// Faults in the header fail at opening; faults after it fail as a section. 4000000000 exceeds
// int32 range; 1e307 at scale 1 times 1000 is 1e310, beyond the largest double near 1.8e308; comma
// decimals and hexadecimal are not read as numbers.
INSTANTIATE_TEST_SUITE_P(
    Texts, LmlReaderCase,
    testing::Values(LmlCase{"Empty", "", -1}, LmlCase{"CountNotANumber", "x\t1\t2\n", -1},
                    LmlCase{"NegativeCount", "-1\t1\t2\n", -1}, LmlCase{"ScaleMissing", "1\n", -1},
                    LmlCase{"ScaleNotANumber", "1\tnan\t2\n", -1},
                    LmlCase{"ScaleInfinite", "1\tinf\t2\n", -1}, LmlCase{"NoPasses", "0\t1\t2\n", 0},
                    LmlCase{"OnePoint", onePointPass + "1\t2\t3\n", 1},
                    LmlCase{"PassMissing", "1\t1\t2\n", -2},
                    LmlCase{"LastPassCut", lumoraText.substr(0, lumoraText.size() - 2), -2},
                    LmlCase{"HugePointCount",
                            "1\t1\t2\nP\t1\t1\nG\nF\t1\t4000000000\t0\t0\t0\t0\t0\t0\t0\t0\n1\t2\t3\n", -2},
                    LmlCase{"CoordinateNotANumber", onePointPass + "1\tnan\t3\n", -2},
                    LmlCase{"CoordinateInfinite", onePointPass + "1\t2\t-inf\n", -2},
                    LmlCase{"OverflowsWhenScaled", onePointPass + "1e307\t2\t3\n", -2},
                    LmlCase{"FrameValueNotANumber",
                            "1\t1\t2\nP\t1\t1\nG\nF\t1\t1\t0\t0\tnan\t0\t0\t0\t0\t0\n1\t2\t3\n", -2},
                    LmlCase{"CommaDecimal", onePointPass + "1,5\t2\t3\n", -2},
                    LmlCase{"HexadecimalNumber", onePointPass + "0x1\t2\t3\n", -2},
                    LmlCase{"NegativeGroupCount", "1\t1\t2\nP\t-1\t1\n", -2}),
    [](const testing::TestParamInfo<LmlCase>& info) { return std::string(info.param.name); });

TEST(LmlReader, MissingOrUnreadableFileFailsToOpen) {
    _TransLMLReader<double> reader;
    EXPECT_THROW(reader.read(testing::TempDir() + "no-such-file.lml"), ETransFileOpenFailed);
    ScanSetList<double> sets;
    EXPECT_THROW(reader.read(testing::TempDir(), sets), ETransFileOpenFailed);
    EXPECT_TRUE(sets.empty());
}

TEST(LmlReader, ReadScanPassRaisesSectionFailedForTextThatDoesNotParse) {
    // "seven" stands where the frame number goes.
    std::istringstream in("ScanPass1\t1\t1\nG\nF\tseven\t1\t0\t0\t0\t0\t0\t0\t0\t0\n");
    _TransLMLReader<double> reader;
    EXPECT_THROW(reader.readScanPass(in, 1.0), ETransReadScanSectionFailed);
}

std::unique_ptr<_ScanSet<double>> writerFixture() {
    // Surface 0 holds a line of two points, no line and an empty line; surface 1 is empty; surface
    // 2 has one point.
    auto set = makeSet({{{true, {{1234567.8, -500, 0}, {1000, 2000, 3000}}}, noLine(), {true, {}}},
                        {},
                        {{true, {{0.001, 1e9, -250}}}}});
    addFrameInfo(*set, 0, 0, "Frame1", {0.25, 0.1, 1, 2, 4, 8});
    return set;
}

TEST(LmlWriter, WritesPassesFrameLinesAndNineDigitNumbers) {
    auto set = writerFixture();
    TempFile file("written.lml");
    _TransLMLWriter<double> writer;
    writer.write(file.path(), *set);
    // Every surface becomes a pass, the empty one as a single group "1" of no frames. The empty
    // line gets a frame line of no points, while the missing line is left out. Numbers are
    // millimetres to nine significant digits: 1234567.8 µm becomes 1234.5678, 0.001 becomes 1e-06
    // and 1e9 becomes 1000000. Frames without info write their values as 0.000.
    EXPECT_EQ(file.text(), "3\t1\t2\n"
                           "ScanPass1\t1\t2\n"
                           "1\n"
                           "Frame1\t1\t2\t0\t0\t0.25\t0.1\t1\t2\t4\t8\n"
                           "1234.5678\t-0.5\t0\n"
                           "1\t2\t3\n"
                           "2\t2\t0\t0\t0\t0.000\t0.000\t0.000\t0.000\t0.000\t0.000\n"
                           "ScanPass2\t1\t0\n"
                           "1\n"
                           "ScanPass3\t1\t1\n"
                           "1\n"
                           "2\t1\t1\t0\t0\t0.000\t0.000\t0.000\t0.000\t0.000\t0.000\n"
                           "1e-06\t1000000\t-0.25\n");
}

TEST(LmlWriter, RoundTripKeepsPointsNamesAndValues) {
    auto set = writerFixture();
    TempFile first("first.lml");
    TempFile second("second.lml");
    _TransLMLWriter<double> writer;
    writer.write(first.path(), *set);
    _TransLMLReader<double> reader;
    std::unique_ptr<_ScanSet<double>> back(reader.read(first.path()));
    // The frame without points is skipped on reading; every number comes back to within 9 digits.
    const SetShape shape = shapeOf(*back);
    ASSERT_EQ(shape.size(), 3u);
    ASSERT_EQ(shape[0].size(), 1u);
    // Nine digits keep 1234.5678 close enough that scaling back by 1000 passes EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(shape[0][0].points[0][0], 1234567.8);
    EXPECT_EQ(shape[0][0].points[1], (Point3{1000, 2000, 3000}));
    EXPECT_TRUE(shape[1].empty());
    EXPECT_DOUBLE_EQ(shape[2][0].points[0][0], 0.001);
    EXPECT_EQ(frameInfoOf(*back, 0, 0), (FrameInfoShape{"Frame1", 1, 2, 0, {0.25, 0.1, 1, 2, 4, 8}}));
    // A frame without info reads back with its written name "2" and zero values.
    EXPECT_EQ(frameInfoOf(*back, 2, 0), (FrameInfoShape{"2", 1, 1, 0, {0, 0, 0, 0, 0, 0}}));

    writer.write(second.path(), *back);
    std::unique_ptr<_ScanSet<double>> again(reader.read(second.path()));
    // A second write and read gives the same shape.
    EXPECT_EQ(shapeOf(*again), shape);
}

TEST(LmlWriter, ListNumbersPassesFromOneInEverySet) {
    auto first = makeSet({{}});
    auto second = makeSet({{}, {}});
    TempFile file("list.lml");
    _TransLMLWriter<double> writer;
    writer.write(file.path(), ScanSetList<double>{first.get(), second.get()});
    // The pass count 3 spans both sets; names restart at ScanPass1 in each set, and each empty
    // surface is still written as a pass.
    EXPECT_EQ(file.text(), "3\t1\t2\nScanPass1\t1\t0\n1\nScanPass1\t1\t0\n1\nScanPass2\t1\t0\n1\n");
}

} // namespace
