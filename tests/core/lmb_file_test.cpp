/*
 * Tests the binary LMB reader and writer on files built field by field with ByteLayout. A file is
 * a 12-byte header of pass count, scale and a third field; each pass is a 260-byte name and two
 * counts, each group a 16-byte name, and each frame a 56-byte record followed by 12-byte points.
 * Reads are compared by shape, with coordinates scaled to micrometres, and by frame info.
 * Parameterised cases split files into those tolerated, those refused as a section and those
 * refused at opening. Writes are compared byte for byte and round-tripped until the file stops
 * changing.
 */
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/lmb_reader.h"
#include "core/lmb_writer.h"
#include "tests/core/scan_file_bytes.h"
#include "tests/core/scan_file_sets.h"

namespace {

using namespace ZELM;
using namespace orbisk_test;

// A pass header of 268 bytes: the name in a 260-byte field, then the group count and the frames
// per group.
void passHeader(ByteLayout& b, const std::string& name, std::int32_t groups, std::int32_t framesPerGroup) {
    b.text(name, 260).int32(groups).int32(framesPerGroup);
}

// A frame record of 56 bytes: a 16-byte name, the frame number, the unsigned point count, a signed
// value, an int32 of 0 and six floats; an empty array writes six zeros.
void frameRecord(ByteLayout& b, const std::string& name, std::int32_t number, std::uint32_t points,
                 std::int32_t value, const std::array<float, 6>& values) {
    b.text(name, 16).int32(number).uint32(points).int32(value).int32(0);
    for (float v : values)
        b.float32(v);
}

// 12 bytes per point.
void point(ByteLayout& b, float x, float y, float z) {
    b.float32(x).float32(y).float32(z);
}

// Two passes announced, scale 2 mm per file unit: a pass of two groups (a record without points in each,
// a group name that fills its field), then a pass of one group.
std::vector<unsigned char> lumoraPasses() {
    ByteLayout b;
    // Header: two passes, scale 2.0, and 2 in the third field, as in every header built here.
    b.int32(2).float32(2.0f).int32(2);
    passHeader(b, "ScanPass1", 2, 2);
    b.text("G1", 16);
    frameRecord(b, "F1", 7, 2, 5, {0.25f, 0.5f, 1, 2, 4, 8});
    point(b, 1, 2, 3);
    point(b, 0.5f, -0.25f, 0);
    // A record with a count of 0 gives no line: firstPass below holds only the lines of F1 and F3.
    frameRecord(b, "F2", 8, 0, 0, {});
    // Exactly 16 characters, so the field is full and holds no terminator; secondInfo expects the
    // name whole.
    b.text("GroupNameSixteen", 16);
    frameRecord(b, "F3", 9, 1, -1, {-1, 0, 0, 0, 0, 1.5f});
    point(b, 4, 5, 6);
    frameRecord(b, "F4", 10, 0, 0, {});
    passHeader(b, "ScanPass2", 1, 1);
    b.text("G", 16);
    frameRecord(b, "F", 1, 1, 0, {});
    point(b, 1, 1, 1);
    return b.bytes();
}

// Scale 2 mm per unit times 1000 µm per mm: 1 becomes 2000 and -0.25 becomes -500.
const SurfaceShape firstPass = {{true, {{2000, 4000, 6000}, {1000, -500, 0}}},
                                {true, {{8000, 10000, 12000}}}};
const SurfaceShape secondPass = {{true, {{2000, 2000, 2000}}}};
// The frame info takes the group name, not the record name "F1", together with the record's
// number, point count, value and six values.
const FrameInfoShape firstInfo{"G1", 7, 2, 5, {0.25, 0.5, 1, 2, 4, 8}};
const FrameInfoShape secondInfo{"GroupNameSixteen", 9, 1, -1, {-1, 0, 0, 0, 0, 1.5}};

TEST(LmbReader, ReadsEveryPassAndScalesToMicrometres) {
    TempFile file("passes.lmb");
    file.write(lumoraPasses());
    _TransLMBReader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));

    EXPECT_EQ(shapeOf(*set), (SetShape{firstPass, secondPass}));
    EXPECT_EQ(frameInfoOf(*set, 0, 0), firstInfo);
    EXPECT_EQ(frameInfoOf(*set, 0, 1), secondInfo);
    EXPECT_EQ(set->surfaces[0]->complete, 1);
    EXPECT_FALSE(set->surfaces[0]->at(0)->getScanLine()->IsRectified);
}

TEST(LmbReader, GivesEachPassASetOfItsOwnAfterTheCallersSets) {
    TempFile file("passes.lmb");
    file.write(lumoraPasses());
    _TransLMBReader<double> reader;
    // The caller's one set stays first, and each of the two passes is appended after it, giving
    // three.
    ScanSetList<double> sets{new _ScanSet<double>(0)};
    reader.read(file.path(), sets);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(shapeOf(**std::next(sets.begin())), (SetShape{firstPass}));
    EXPECT_EQ(shapeOf(*sets.back()), (SetShape{secondPass}));
    for (_ScanSet<double>* set : sets)
        delete set;
}

struct LmbCase {
    const char* name;
    std::vector<unsigned char> bytes;
    SetShape shape; // what a successful read gives
};
// Named by its case in test output.
inline void PrintTo(const LmbCase& c, std::ostream* os) {
    *os << c.name;
}

// A 12-byte header with 2 in the third field, and scale 1 unless one is given.
ByteLayout lmbHeader(std::int32_t passes, float scale = 1.0f) {
    ByteLayout b;
    b.int32(passes).float32(scale).int32(2);
    return b;
}

// Announces 2^32 - 1 points but holds one, and must be refused.
std::vector<unsigned char> hugePointCount() {
    ByteLayout b = lmbHeader(1);
    passHeader(b, "P", 1, 1);
    b.text("G", 16);
    frameRecord(b, "F", 1, 0xffffffffu, 0, {});
    point(b, 1, 2, 3);
    return b.bytes();
}

// About 2^31 groups of no frames, with nothing after the header; it is refused although no frame
// is asked for.
std::vector<unsigned char> hugeGroupCountWithoutFrames() {
    ByteLayout b = lmbHeader(1);
    passHeader(b, "P", 0x7fffffff, 0);
    return b.bytes();
}

// A group count of -1 and a frames-per-group count of -3 are read as no frames, giving two empty
// surfaces.
std::vector<unsigned char> negativeCounts() {
    ByteLayout b = lmbHeader(2);
    passHeader(b, "P", -1, 5);
    passHeader(b, "Q", 1, -3);
    b.text("G", 16);
    return b.bytes();
}

// The whole file, its last pass cut inside its last point.
std::vector<unsigned char> lastPassCutShort() {
    std::vector<unsigned char> bytes = lumoraPasses();
    // Four bytes is one float: the z of the last point.
    bytes.resize(bytes.size() - 4);
    return bytes;
}

// One pass of one point whose coordinates or frame values are given, at the given scale.
std::vector<unsigned char> onePoint(float x, float y, float z, float value = 0.0f, float scale = 1.0f) {
    ByteLayout b = lmbHeader(1, scale);
    passHeader(b, "P", 1, 1);
    b.text("G", 16);
    frameRecord(b, "F", 1, 1, 0, {value, 0, 0, 0, 0, 0});
    point(b, x, y, z);
    return b.bytes();
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

class LmbReaderTolerates : public testing::TestWithParam<LmbCase> {};

TEST_P(LmbReaderTolerates, CountsThatAskForNothing) {
    TempFile file("case.lmb");
    file.write(GetParam().bytes);
    _TransLMBReader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));
    EXPECT_EQ(shapeOf(*set), GetParam().shape);
}

// Zero or negative pass counts read as a set with no surfaces.
INSTANTIATE_TEST_SUITE_P(Bytes, LmbReaderTolerates,
                         testing::Values(LmbCase{"HeaderOnly", lmbHeader(0).bytes(), {}},
                                         LmbCase{"NegativePassCount", lmbHeader(-5).bytes(), {}},
                                         LmbCase{"NegativeGroupAndFrameCounts", negativeCounts(), {{}, {}}}),
                         [](const testing::TestParamInfo<LmbCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that announces more than it holds, or holds a number that is no measurement, loads nothing:
// the caller's list stays as it was.
class LmbReaderRefuses : public testing::TestWithParam<LmbCase> {};

TEST_P(LmbReaderRefuses, WithSectionFailedAndNothingAdded) {
    TempFile file("case.lmb");
    file.write(GetParam().bytes);
    _TransLMBReader<double> reader;
    // The delete frees the set if no exception comes, so a regression fails without leaking.
    EXPECT_THROW(delete reader.read(file.path()), ETransReadScanSectionFailed);
    ScanSetList<double> sets{new _ScanSet<double>(0)};
    EXPECT_THROW(reader.read(file.path(), sets), ETransReadScanSectionFailed);
    // The list holds only the caller's set: nothing of a failed file is appended.
    EXPECT_EQ(sets.size(), 1u);
    for (_ScanSet<double>* set : sets)
        delete set;
}

// Each case is refused by both overloads: passes or bytes that are too few, counts beyond what the
// file holds, and NaN or infinite coordinates or frame values.
INSTANTIATE_TEST_SUITE_P(Bytes, LmbReaderRefuses,
                         testing::Values(LmbCase{"PassMissing", lmbHeader(1).bytes(), {}},
                                         LmbCase{"LastPassCut", lastPassCutShort(), {}},
                                         LmbCase{"HugePointCount", hugePointCount(), {}},
                                         LmbCase{"HugeGroupCount", hugeGroupCountWithoutFrames(), {}},
                                         LmbCase{"NanX", onePoint(nan, 0, 0), {}},
                                         LmbCase{"InfZ", onePoint(0, 0, -inf), {}},
                                         LmbCase{"NanFrameValue", onePoint(0, 0, 0, nan), {}}),
                         [](const testing::TestParamInfo<LmbCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LmbReader, ScaleThatIsNoNumberIsNoLmbFile) {
    // A NaN or infinite scale fails at the header, with ETransFileOpenFailed rather than a section
    // error.
    for (const float scale : {nan, inf}) {
        TempFile file("scale.lmb");
        file.write(onePoint(1, 2, 3, 0, scale));
        _TransLMBReader<double> reader;
        EXPECT_THROW(delete reader.read(file.path()), ETransFileOpenFailed);
    }
}

class LmbReaderFailsToOpen : public testing::TestWithParam<std::size_t> {};

TEST_P(LmbReaderFailsToOpen, FileShorterThanItsHeader) {
    TempFile file("short.lmb");
    std::vector<unsigned char> bytes = lmbHeader(1).bytes();
    // 0, 4 and 11 bytes all fall short of the 12-byte header.
    bytes.resize(GetParam());
    file.write(bytes);
    _TransLMBReader<double> reader;
    EXPECT_THROW(reader.read(file.path()), ETransFileOpenFailed);
    ScanSetList<double> sets;
    EXPECT_THROW(reader.read(file.path(), sets), ETransFileOpenFailed);
    // Opening fails before anything is appended.
    EXPECT_TRUE(sets.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LmbReaderFailsToOpen, testing::Values(0u, 4u, 11u));

TEST(LmbReader, MissingOrUnreadableFileFailsToOpen) {
    _TransLMBReader<double> reader;
    EXPECT_THROW(reader.read(testing::TempDir() + "no-such-file.lmb"), ETransFileOpenFailed);
    // A directory path fails to open just as a missing file does.
    EXPECT_THROW(reader.read(testing::TempDir()), ETransFileOpenFailed);
}

TEST(LmbReader, ReadScanPassRaisesSectionFailedForAPassCutShort) {
    std::vector<unsigned char> bytes = lumoraPasses();
    // Bytes 12 to 40 skip the file header and stop 28 bytes into the 260-byte pass name, so
    // readScanPass, called directly with scale 1, runs out inside the pass header.
    std::string text(bytes.begin() + 12, bytes.begin() + 40);
    std::istringstream in(text);
    _TransLMBReader<double> reader;
    EXPECT_THROW(reader.readScanPass(in, 1.0f), ETransReadScanSectionFailed);
}

std::unique_ptr<_ScanSet<double>> writerFixture() {
    // Surface 0 holds a line of two points, no line, an empty line and a line of one point;
    // surface 1 is empty; surface 2 has one point. Coordinates are in micrometres.
    auto set = makeSet({{{true, {{1000, 2000, 3000}, {1234567.8, -500, 0}}},
                         noLine(),
                         {true, {}},
                         {true, {{4000, 5000, 6000}}}},
                        {},
                        {{true, {{-1000, 0, 250}}}}});
    addFrameInfo(*set, 0, 0, "LongFrameName12345", {0.25, 0.5, 1, 2, 4, 8});
    return set;
}

TEST(LmbWriter, WritesPassesForSurfacesWithFramesAndRecordsForFramesWithPoints) {
    auto set = writerFixture();
    TempFile file("written.lmb");
    _TransLMBWriter<double> writer;
    writer.write(file.path(), *set);

    // Two passes, not three, because the empty surface gets none; the scale is 1, so micrometres
    // are written divided by 1000.
    ByteLayout expected = lmbHeader(2);
    // One group named "1" of two frames: the missing line and the empty line produce no records.
    passHeader(expected, "ScanPass1", 1, 2);
    expected.text("1", 16);
    // The 18-character name is cut to 15 so that the 16-byte field keeps a terminator; the frame's
    // six values are written and its value field as 0.
    frameRecord(expected, "LongFrameName12", 1, 2, 0, {0.25f, 0.5f, 1, 2, 4, 8});
    point(expected, 1, 2, 3);
    // 1234567.8 µm becomes 1234.5678 mm, rounded to float.
    point(expected, static_cast<float>(1234567.8 * 0.001), -0.5f, 0);
    // A line without frame info is written with zero values; this one is named "2" and numbered 2.
    frameRecord(expected, "2", 2, 1, 0, {});
    point(expected, 4, 5, 6);
    // Pass names follow the passes actually written, so surface 2 becomes ScanPass2.
    passHeader(expected, "ScanPass2", 1, 1);
    expected.text("1", 16);
    frameRecord(expected, "2", 1, 1, 0, {});
    point(expected, -1, 0, 0.25f);
    EXPECT_EQ(file.bytes(), expected.bytes());
}

TEST(LmbWriter, ListNumbersPassesFromOneInEverySet) {
    auto first = makeSet({{{true, {{1000, 0, 0}}}}});
    auto second = makeSet({{{true, {{2000, 0, 0}}}}, {{true, {{3000, 0, 0}}}}});
    TempFile file("list.lmb");
    _TransLMBWriter<double> writer;
    writer.write(file.path(), ScanSetList<double>{first.get(), second.get()});
    const std::vector<unsigned char> bytes = file.bytes();
    ASSERT_GT(bytes.size(), 12u);
    // The low byte of the little-endian pass count: one pass from the first set and two from the
    // second.
    EXPECT_EQ(bytes[0], 3);
    auto passNameAt = [&](std::size_t offset) {
        return std::string(reinterpret_cast<const char*>(&bytes[offset]));
    };
    // One pass of one group, one record and one point: 268 + 16 + 56 + 12 bytes.
    const std::size_t pass = 268 + 16 + 56 + 12;
    EXPECT_EQ(passNameAt(12), "ScanPass1");
    // Names restart at ScanPass1 in each set of the list.
    EXPECT_EQ(passNameAt(12 + pass), "ScanPass1");
    EXPECT_EQ(passNameAt(12 + 2 * pass), "ScanPass2");
}

// A frame read and written again keeps its six values; its record is named after the group it was read
// with, and reading that record gives the frame the written file's group name "1".
TEST(LmbWriter, RoundTripKeepsPointsAndValuesAndNamesRecordsAfterGroups) {
    TempFile source("source.lmb");
    source.write(lumoraPasses());
    _TransLMBReader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(source.path()));

    TempFile first("first.lmb");
    _TransLMBWriter<double> writer;
    writer.write(first.path(), *set);
    const std::vector<unsigned char> written = first.bytes();
    // The first record follows the 12-byte header, the 268-byte pass header and the 16-byte group
    // name. The second follows the first record's 56 bytes and its two 12-byte points.
    const std::size_t firstRecord = 12 + 268 + 16;
    const std::size_t secondRecord = firstRecord + 56 + 2 * 12;
    ASSERT_GT(written.size(), secondRecord + 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&written[firstRecord])), "G1");
    // The written records carry the group names read in, the second cut to 15 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&written[secondRecord])), "GroupNameSixtee");

    std::unique_ptr<_ScanSet<double>> back(reader.read(first.path()));
    EXPECT_EQ(shapeOf(*back), shapeOf(*set));
    // Read back, frames take the written group name "1", the written number and a value of 0,
    // keeping their six values.
    EXPECT_EQ(frameInfoOf(*back, 0, 0), (FrameInfoShape{"1", 1, 2, 0, firstInfo.values}));
    EXPECT_EQ(frameInfoOf(*back, 0, 1), (FrameInfoShape{"1", 2, 1, 0, secondInfo.values}));

    // From here on the file is a fixed point of reading and writing.
    TempFile second("second.lmb");
    TempFile third("third.lmb");
    writer.write(second.path(), *back);
    std::unique_ptr<_ScanSet<double>> again(reader.read(second.path()));
    writer.write(third.path(), *again);
    EXPECT_EQ(third.bytes(), second.bytes());
}

TEST(LmbWriter, CoordinatesComeBackWithinFloatRoundingOfMillimetres) {
    auto set = makeSet({{{true, {{1234567.8, -98765.4321, 0.5}}}}});
    TempFile file("float.lmb");
    _TransLMBWriter<double> writer;
    writer.write(file.path(), *set);
    _TransLMBReader<double> reader;
    std::unique_ptr<_ScanSet<double>> back(reader.read(file.path()));
    const Point3 p = shapeOf(*back)[0][0].points[0];
    // Micrometres are written as float millimetres and multiplied back by 1000 as double, so each
    // expected value is exactly that float rounding times 1000.
    EXPECT_EQ(p[0], double(static_cast<float>(1234.5678)) * 1000.0);
    EXPECT_EQ(p[1], double(static_cast<float>(-98.7654321)) * 1000.0);
    EXPECT_EQ(p[2], double(static_cast<float>(0.0005)) * 1000.0);
}

} // namespace
