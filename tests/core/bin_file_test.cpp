/*
 * Tests a reader and a writer for a binary scan format by building files byte by byte with
 * ByteLayout and comparing what comes back through shapeOf. A file is a 256-byte header followed
 * by sections, and each section is an 84-byte header followed by one 16-byte record per point of
 * each line. The reader tests cover the skipped and kept cases, the two ways of reading (into one
 * set, or one set per section into a caller's list), and a table of malformed files with the exact
 * exception each must raise. The writer tests check exact bytes, section naming, round trips and
 * clamping of coordinates.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/bin_reader.h"
#include "core/bin_writer.h"
#include "platform/zelmscan/scan_sync.h"
#include "tests/core/scan_file_bytes.h"
#include "tests/core/scan_file_sets.h"

namespace {

using namespace ZELM;
using namespace orbisk_test;

// Header layout: a 16-byte text field, an int32 of 3, then 236 zero bytes, so 256 bytes in all;
// the cut offsets below count from this 256.
ByteLayout binHeader() {
    ByteLayout b;
    b.text("Zelvantrix Inc.", 16).int32(3).zeros(236);
    return b;
}

// Section header layout: points per line, line count, a 20-byte name field and 56 zero bytes, so
// 84 bytes, after which the section's lines × points records follow.
void sectionHeader(ByteLayout& b, std::int32_t points, std::int32_t lines, const std::string& name) {
    b.int32(points).int32(lines).text(name, 20).zeros(56);
}

// One 16-byte record: three int32 coordinates and then the quality value.
void record(ByteLayout& b, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t quality) {
    b.int32(x).int32(y).int32(z).int32(quality);
}

// Sections of every kind a reader meets: kept and dropped records, a line of zero records, a section
// without lines (skipped), one without points, and a name that fills its field without a NUL.
std::vector<unsigned char> mixedSections() {
    ByteLayout b = binHeader();
    sectionHeader(b, 3, 2, "Alpha");
    record(b, 1, 2, 3, 100);
    // This record, with quality 99, is absent from the expected alpha shape, while those with
    // quality 100 and 150 are kept.
    record(b, 4, 5, 6, 99);
    record(b, -7, 8, 9, 150);
    // A line of all-zero records reads back as a line with no points, the {true, {}} in alpha.
    record(b, 0, 0, 0, 0);
    record(b, 0, 0, 0, 0);
    record(b, 0, 0, 0, 0);
    // Sections with zero lines give no surface and no name, whatever their point count; the
    // negative count fails only when lines follow (NegativePoints below).
    sectionHeader(b, 5, 0, "Skipped");
    sectionHeader(b, -4, 0, "NegativeSkipped");
    sectionHeader(b, 0, 3, "NoPoints");
    // A 24-letter name fills the 20-byte field with no NUL, so it reads back as its first 20
    // letters.
    sectionHeader(b, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWX");
    record(b, 10, 20, 30, 100);
    return b.bytes();
}

const SurfaceShape alpha = {{true, {{1, 2, 3}, {-7, 8, 9}}}, {true, {}}};
const SurfaceShape noFrames = {};
const SurfaceShape lastSection = {{true, {{10, 20, 30}}}};

TEST(BinReader, ReadsSectionsOfEveryKindIntoOneSet) {
    TempFile file("mixed.bin");
    file.write(mixedSections());
    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));

    // One surface for each section that has lines; NoPoints becomes a surface without frames.
    EXPECT_EQ(shapeOf(*set), (SetShape{alpha, noFrames, lastSection}));
    // Names are listed only for sections that became surfaces, in file order.
    EXPECT_EQ(reader.sectionNames(), (std::list<std::string>{"Alpha", "NoPoints", "ABCDEFGHIJKLMNOPQRST"}));
    for (_ScanSurface<double>* surface : set->surfaces)
        EXPECT_EQ(surface->complete, 1);
    EXPECT_TRUE(set->surfaces[0]->at(0)->getScanLine()->IsRectified);
    EXPECT_EQ(set->surfaces[0]->at(1)->getSync()->getState(), POSITIONED);
}

TEST(BinReader, ReadsEachSectionIntoASetOfItsOwnAfterTheCallersSets) {
    TempFile file("mixed.bin");
    file.write(mixedSections());
    _TransBinType3Reader<double> reader;
    ScanSetList<double> sets;
    // A null entry stands for whatever the caller already holds; it must stay first and untouched.
    sets.push_back(nullptr); // the caller's entries stay as they are
    reader.read(file.path(), sets);

    // The caller's one entry plus one set per section that has lines.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets.front(), nullptr);
    std::vector<SetShape> shapes;
    for (auto it = std::next(sets.begin()); it != sets.end(); ++it) {
        shapes.push_back(shapeOf(**it));
        // The appended sets belong to the caller, so the test deletes them.
        delete *it;
    }
    EXPECT_EQ(shapes, (std::vector<SetShape>{{alpha}, {noFrames}, {lastSection}}));
    // When reading into a list, the reader leaves its section names empty.
    EXPECT_TRUE(reader.sectionNames().empty());
}

TEST(BinReader, FileOfHeaderOnlyGivesSetWithoutSurfaces) {
    TempFile file("header.bin");
    file.write(binHeader().bytes());
    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));
    EXPECT_TRUE(set->surfaces.empty());
}

// A file whose counts promise far more than it holds; the read must fail before sizing anything by them.
struct BadBin {
    const char* name;
    std::vector<unsigned char> bytes;
    const std::type_info& error;
};

// The counts are written as given and need not match the number of records, which lets a test
// claim more data than the file holds; record i has coordinates (i, i, i) and quality 100.
std::vector<unsigned char> withSection(std::int32_t points, std::int32_t lines, int records) {
    ByteLayout b = binHeader();
    sectionHeader(b, points, lines, "S");
    for (int i = 0; i < records; ++i)
        record(b, i, i, i, 100);
    return b.bytes();
}

// Shortens the bytes to size (or pads them with zeros if size is larger).
std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

class BinReaderRejects : public testing::TestWithParam<BadBin> {};

TEST_P(BinReaderRejects, WithTheErrorOfItsKind) {
    TempFile file("bad.bin");
    file.write(GetParam().bytes);
    _TransBinType3Reader<double> reader;
    try {
        std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));
        FAIL() << "read succeeded";
    } catch (const ERVException& e) {
        // typeid of the caught reference gives the dynamic type, so the error must be exactly the
        // listed class, not merely derived from it.
        EXPECT_EQ(typeid(e), GetParam().error);
    }
}

// Worked sizes: HeaderCutShort is one byte short of 256; SectionHeaderCutShort ends 40 bytes into
// the 84-byte section header; LineCutShort needs 256 + 84 + 2 × 16 = 372 bytes and gets 371;
// MissingLine promises 2 × 2 records but holds 2; CountsOverflowingInt32 asks for 0x10000 ×
// 0x10000 = 2^32 records, beyond int32.
INSTANTIATE_TEST_SUITE_P(
    Bytes, BinReaderRejects,
    testing::Values(
        BadBin{"Empty", {}, typeid(ETransReadHeaderFailed)},
        BadBin{"HeaderCutShort", cut(binHeader().bytes(), 255), typeid(ETransReadHeaderFailed)},
        BadBin{"SectionHeaderCutShort", cut(withSection(1, 1, 1), 256 + 40),
               typeid(ETransReadScanSectionFailed)},
        BadBin{"LineCutShort", cut(withSection(2, 1, 2), 256 + 84 + 31), typeid(ETransReadScanSectionFailed)},
        BadBin{"MissingLine", withSection(2, 2, 2), typeid(ETransReadScanSectionFailed)},
        BadBin{"NegativePoints", withSection(-1, 1, 0), typeid(ETransReadScanSectionFailed)},
        BadBin{"HugeCounts", withSection(0x7fffffff, 0x7fffffff, 1), typeid(ETransReadScanSectionFailed)},
        BadBin{"CountsOverflowingInt32", withSection(0x10000, 0x10000, 1),
               typeid(ETransReadScanSectionFailed)}),
    [](const testing::TestParamInfo<BadBin>& info) { return std::string(info.param.name); });

TEST(BinReader, SectionWithoutPointsReservesNothingForItsLines) {
    TempFile file("nopoints.bin");
    // Zero points times any line count needs no records, so even the largest line count reads as
    // one surface without frames instead of failing.
    file.write(withSection(0, 0x7fffffff, 0));
    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> set(reader.read(file.path()));
    EXPECT_EQ(shapeOf(*set), (SetShape{noFrames}));
}

TEST(BinReader, MissingOrUnreadableFileFailsToOpen) {
    _TransBinType3Reader<double> reader;
    EXPECT_THROW(reader.read(testing::TempDir() + "no-such-file.bin"), ETransFileOpenFailed);
    ScanSetList<double> sets;
    // The temporary directory itself cannot be opened as a file, and the failure leaves the list
    // empty.
    EXPECT_THROW(reader.read(testing::TempDir(), sets), ETransFileOpenFailed);
    EXPECT_TRUE(sets.empty());
}

// A file that fails part-way adds nothing, not even the sections read before the failure.
TEST(BinReader, FailedSectionAddsNoSetOfTheFile) {
    ByteLayout b = binHeader();
    sectionHeader(b, 1, 1, "Good");
    record(b, 1, 2, 3, 100);
    // The section claims two points on one line but only one record follows, so the read fails
    // after Good was read.
    sectionHeader(b, 2, 1, "Cut");
    record(b, 4, 5, 6, 100);
    TempFile file("partial.bin");
    file.write(b.bytes());
    _TransBinType3Reader<double> reader;
    ScanSetList<double> sets;
    sets.push_back(new _ScanSet<double>(0));
    EXPECT_THROW(reader.read(file.path(), sets), ETransReadScanSectionFailed);
    ASSERT_EQ(sets.size(), 1u);
    // The caller's set is left as it was; Good was not merged into it.
    EXPECT_TRUE(sets.front()->surfaces.empty());
    delete sets.front();
}

TEST(BinWriter, WritesHeaderSectionsAndPaddingByteForByte) {
    // First surface: a line of two points, an absent line, and a line of three; second surface:
    // one line with no points.
    auto set = makeSet(
        {{{true, {{1.9, -1.9, 2.5}, {3, 4, 5}}}, noLine(), {true, {{6, 7, 8}, {9, 10, 11}, {12, 13, 14}}}},
         {{true, {}}}});
    TempFile file("written.bin");
    _TransBinType3Writer<double> writer;
    writer.write(file.path(), *set);

    ByteLayout expected = binHeader();
    // The point count is that of the longest line (3), and the line count includes the absent
    // line.
    sectionHeader(expected, 3, 3, "Section 0");
    // Coordinates are truncated toward zero: 1.9 to 1, -1.9 to -1, 2.5 to 2; every record gets
    // quality 100.
    record(expected, 1, -1, 2, 100);
    record(expected, 3, 4, 5, 100);
    // 16 bytes pad the two-point line to three records, and 3 × 16 fill the absent line with zero
    // records.
    expected.zeros(16 + 3 * 16);
    record(expected, 6, 7, 8, 100);
    record(expected, 9, 10, 11, 100);
    record(expected, 12, 13, 14, 100);
    // The empty line gives a header of 0 points and 1 line with no records after it.
    sectionHeader(expected, 0, 1, "Section 1");
    EXPECT_EQ(file.bytes(), expected.bytes());
}

TEST(BinWriter, TakesNamesFromTheFrontOfItsListThenNumbersSectionsByListPosition) {
    auto first = makeSet({{{true, {{1, 1, 1}}}}, {{true, {{2, 2, 2}}}}});
    auto second = makeSet({{{true, {{3, 3, 3}}}}, {}});
    TempFile file("list.bin");
    _TransBinType3Writer<double> writer;
    // One name of 31 characters for four sections; only the first section takes it.
    writer.sectionNames() = {"A name longer than twenty bytes"};
    writer.write(file.path(), ScanSetList<double>{first.get(), second.get()});

    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> back(reader.read(file.path()));
    // The name comes back as its first 20 bytes, and the two later sections read back as "Section
    // 1"; the second set's frameless surface is not in what is read back.
    EXPECT_EQ(reader.sectionNames(),
              (std::list<std::string>{"A name longer than t", "Section 1", "Section 1"}));
    // The writer uses up the names it takes from its list.
    EXPECT_TRUE(writer.sectionNames().empty());
    EXPECT_EQ(shapeOf(*back),
              (SetShape{{{true, {{1, 1, 1}}}}, {{true, {{2, 2, 2}}}}, {{true, {{3, 3, 3}}}}}));
}

TEST(BinWriter, RoundTripGivesBackLinesAndTruncatedCoordinates) {
    auto set = makeSet({{{true, {{1.5, 2.5, -3.5}, {4, 5, 6}}},
                         {true, {{7, 8, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}}}});
    TempFile first("first.bin");
    TempFile second("second.bin");
    _TransBinType3Writer<double> writer;
    writer.write(first.path(), *set);
    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> back(reader.read(first.path()));
    // Truncation toward zero again: 1.5 to 1, 2.5 to 2, -3.5 to -3.
    EXPECT_EQ(shapeOf(*back), (SetShape{{{true, {{1, 2, -3}, {4, 5, 6}}},
                                         {true, {{7, 8, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}}}}));
    writer.write(second.path(), *back);
    // Once coordinates are whole numbers a second write gives identical bytes.
    EXPECT_EQ(second.bytes(), first.bytes());
}

TEST(BinWriter, HoldsCoordinatesBeyondTheIntRangeAtItsEnds) {
    auto set = makeSet({{{true, {{1e12, -1e12, 0}}}}});
    TempFile file("range.bin");
    _TransBinType3Writer<double> writer;
    writer.write(file.path(), *set);
    _TransBinType3Reader<double> reader;
    std::unique_ptr<_ScanSet<double>> back(reader.read(file.path()));
    // Coordinates beyond the int32 range are clamped to 2147483647 and -2147483648.
    EXPECT_EQ(shapeOf(*back), (SetShape{{{true, {{2147483647.0, -2147483648.0, 0}}}}}));
}

TEST(BinWriter, UnwritablePathFailsToOpen) {
    auto set = makeSet({});
    _TransBinType3Writer<double> writer;
    // A path inside a folder that does not exist cannot be opened for writing.
    EXPECT_THROW(writer.write(testing::TempDir() + "no-such-folder/x.bin", *set), ETransFileOpenFailed);
}

} // namespace
