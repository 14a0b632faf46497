/*
 * Tests the document's file loaders one format at a time (BIN, XML, DAT, XYZ, ASC, RAW, IMG and
 * TFM). Each test writes a small file into a temporary working directory and loads it into
 * LoaderTest::sets through a RecordingLoaderHost. It then checks the frames, points, tags,
 * progress values, stop messages and scripted dialogs the loader produced. Dialog answers and
 * expected message boxes are queued on host.ui before a load; tests that load more than once
 * delete and clear sets between loads, because the fixture deletes whatever is left when it ends.
 * The last group runs the text loaders on 32 MiB sparse files of zeros, each in a child process,
 * to bound their peak memory.
 */
#include "app/document_loaders.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scan_set_element.h"
#include "core/bin_writer.h"
#include "core/scan_text.h"
#include "errors/rv_exception.h"
#include "platform/zelmutil/extension_list.h"
#include "tests/app/recording_loader_host.h"
#include "tests/app/temporary_directory.h"
#include "tests/support/child_process_peak.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

void writeFile(const std::string& path, const std::string& content) {
    // Opens in binary mode so that line ends and control bytes reach the file exactly as written.
    // The temporary stream is flushed and closed at the end of the statement, before any load
    // opens the file.
    std::ofstream(path, std::ios::binary) << content;
}

class LoaderTest : public ::testing::Test {
protected:
    // The fixture owns the raw pointers in sets. A test that deletes sets itself must also clear
    // the container, or they are deleted twice here.
    ~LoaderTest() override {
        for (_ScanSet<double>* set : sets)
            delete set;
    }

    // Point counts of the frames of the only surface of the only set.
    std::vector<std::size_t> framePointCounts() const {
        // These are EXPECTs, not ASSERTs, because an ASSERT_ can only return from a void function.
        EXPECT_EQ(sets.size(), 1u);
        // at(0) throws if the set has no surface, which fails the test rather than reading past
        // the end.
        const _ScanSurface<double>& surface = *sets.front()->surfaces.at(0);
        EXPECT_EQ(surface.complete, 1);
        std::vector<std::size_t> counts;
        // Collects one count per frame, in frame order, taken from the frame's scan line.
        for (const _ScanFrame<double>* frame : surface.frames)
            counts.push_back(frame->getScanLine()->points.size());
        return counts;
    }

    // The points of the first set in the order collectPoints gives, which is what the tests
    // compare whole vectors against.
    std::vector<MathVector> points() const { return testing_support::collectPoints(*sets.front()); }

    // Made the working directory for the test; file() gives a path inside it.
    TemporaryWorkingDirectory folder;
    DocumentScanSets sets;
    RecordingLoaderHost host;
};

// ---- every loader checks its open -----------------------------------------------------------------

struct MissingFileCase {
    const char* name;
    // The common shape of a loader call. TFM takes an extra transform, so its case wraps the call
    // in a lambda.
    std::function<void(const std::string&, DocumentScanSets&, LoaderHost&)> load;
};

class MissingFileTest : public LoaderTest, public ::testing::WithParamInterface<MissingFileCase> {};

TEST_P(MissingFileTest, RaisesFileOpenFailedAndAddsNothing) {
    // Both a missing path and a path that names a directory must raise ETransFileOpenFailed.
    EXPECT_THROW(GetParam().load(folder.file("absent.file"), sets, host), ETransFileOpenFailed);
    std::filesystem::create_directory(folder.file("folder.file"));
    EXPECT_THROW(GetParam().load(folder.file("folder.file"), sets, host), ETransFileOpenFailed);
    EXPECT_TRUE(sets.empty()); // and no box is asked for a file that is not there
}

// A global rather than a capture, because the TFM lambda converts to the common signature without
// capturing. The case expects the load to throw, so the transform's value does not matter.
MathMatrix unusedTransform;

INSTANTIATE_TEST_SUITE_P(
    AllLoaders, MissingFileTest,
    ::testing::Values(MissingFileCase{"Bin", loadBinFile}, MissingFileCase{"Raw", loadRawFile},
                      MissingFileCase{"Img", loadImgFile}, MissingFileCase{"Xml", loadXmlFile},
                      MissingFileCase{"Dat", loadDatFile}, MissingFileCase{"Xyz", loadXyzFile},
                      MissingFileCase{"Asc", loadAscFile},
                      MissingFileCase{"Tfm", [](const std::string& path, DocumentScanSets& s,
                                                LoaderHost& h) { loadTfmFile(path, s, unusedTransform, h); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- BIN ----------------------------------------------------------------------------------------------

TEST_F(LoaderTest, BinGivesOneSetPerSection) {
    // Two surfaces with 2 mm spacing keep the file small while still giving two sections.
    testing_support::ScanOptions options;
    options.surfaceCount = 2;
    options.lineSpacing = 2000.0;
    options.pointSpacing = 2000.0;
    const auto written = testing_support::scanSphereCap({}, options);
    _TransBinType3Writer<double>().write(folder.file("scan.bin"), *written);

    loadBinFile(folder.file("scan.bin"), sets, host);

    // Each BIN section comes back as its own set of one surface, so two surfaces written as one
    // set load as two sets.
    ASSERT_EQ(sets.size(), 2u);
    std::vector<MathVector> loaded;
    for (const _ScanSet<double>* set : sets) {
        ASSERT_EQ(set->surfaces.size(), 1u);
        for (const MathVector& p : testing_support::collectPoints(*set))
            loaded.push_back(p);
    }
    const std::vector<MathVector> expected = testing_support::collectPoints(*written);
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) // truncated to whole micrometres
        EXPECT_EQ(loaded[i],
                  MathVector(std::trunc(expected[i].x), std::trunc(expected[i].y), std::trunc(expected[i].z)))
            << i;
    // One progress report, at 50, for the whole file.
    EXPECT_EQ(host.progress, std::vector<int>{50});
}

// ---- XML ----------------------------------------------------------------------------------------------

TEST_F(LoaderTest, XmlGivesOneSetWithEveryAnnouncedSurface) {
    testing_support::ScanOptions options;
    options.surfaceCount = 2;
    options.lineSpacing = 2000.0;
    options.pointSpacing = 2000.0;
    const auto written = testing_support::scanSphereCap({}, options);
    std::ostringstream text;
    writeScanSetElement(text, *written);
    writeFile(folder.file("scan.xml"), text.str());

    loadXmlFile(folder.file("scan.xml"), sets, host);

    // Unlike BIN, one XML element keeps all of its announced surfaces in one set.
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets.front()->surfaces.size(), 2u);
    EXPECT_EQ(sets.front()->surfaces[0]->complete, 1);
    EXPECT_EQ(sets.front()->surfaces[1]->complete, 1);
    EXPECT_EQ(points(), testing_support::collectPoints(*written));
    EXPECT_EQ(host.progress, std::vector<int>{50});
}

// Save writes one element per set; each comes back as its own set, in order.
TEST_F(LoaderTest, XmlGivesOneSetPerElement) {
    std::vector<std::unique_ptr<_ScanSet<double>>> written;
    std::ostringstream text;
    for (int surfaces : {1, 2, 1}) {
        testing_support::ScanOptions options;
        options.surfaceCount = surfaces;
        options.lineSpacing = 3000.0;
        options.pointSpacing = 3000.0;
        // Seeds of 12, 14 and 14 for the three sets. The second and third share a seed but differ
        // in surface count.
        options.seed = 11 + surfaces + int(written.size());
        options.noiseSigma = 2.0;
        written.push_back(testing_support::scanSphereCap({}, options));
        writeScanSetElement(text, *written.back());
    }
    // Blank lines after the last element must add no set.
    writeFile(folder.file("sets.xml"), text.str() + "\n\n");

    loadXmlFile(folder.file("sets.xml"), sets, host);

    ASSERT_EQ(sets.size(), written.size());
    auto set = sets.begin();
    for (const auto& expected : written) {
        EXPECT_EQ((*set)->surfaces.size(), expected->surfaces.size());
        EXPECT_EQ(testing_support::collectPoints(**set), testing_support::collectPoints(*expected));
        ++set;
    }
    EXPECT_EQ(host.progress, std::vector<int>{50});
}

TEST_F(LoaderTest, XmlFaultsRaiseTheirErrorsAndAddNoSet) {
    // These pieces build the broken files: an empty complete surface, the text of an empty
    // extension list, and one good empty set element.
    _ScanSurface<double> empty;
    empty.complete = 1;
    std::ostringstream surfaceText, listText;
    surfaceText << empty;
    listText << ExtensionList();
    const std::string oneSurface = surfaceText.str();
    _ScanSet<double> goodSet;
    std::ostringstream setText;
    writeScanSetElement(setText, goodSet);
    const std::string oneSet = setText.str();
    struct Case {
        const char* name;
        std::string text;
        // Checked with dynamic_cast, so a subclass of the expected exception type also passes.
        bool (*raisedExpected)(const std::exception&);
    };
    const Case cases[] = {
        {"no start tag", "<ScanSurface Frames=\"0\">\n",
         [](const std::exception& e) { return dynamic_cast<const EScanSetBadRead*>(&e) != nullptr; }},
        // A count far beyond the elements present fails on the first missing element, without room made.
        {"absurd count", "<ScanSet Surfaces=\"4000000000\">\n" + oneSurface,
         [](const std::exception& e) { return dynamic_cast<const ERVIOException*>(&e) != nullptr; }},
        {"no end tag", "<ScanSet Surfaces=\"1\">\n" + oneSurface + listText.str(),
         [](const std::exception& e) { return dynamic_cast<const EScanSurfaceBadRead*>(&e) != nullptr; }},
        // A later element that is damaged takes the good ones before it along.
        {"second element damaged", oneSet + "<ScanSet Surfaces=\"2\">\n" + oneSurface,
         [](const std::exception& e) { return dynamic_cast<const ERVIOException*>(&e) != nullptr; }},
        {"no element after the first", oneSet + "<ScanSurface Frames=\"0\">\n",
         [](const std::exception& e) { return dynamic_cast<const EScanSetBadRead*>(&e) != nullptr; }},
    };
    // Every case rewrites the same file. A failing load must leave sets empty, which means no
    // cleanup is needed between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(folder.file("bad.xml"), c.text);
        try {
            loadXmlFile(folder.file("bad.xml"), sets, host);
            // Reached only when the load returns instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.raisedExpected(e)) << e.what();
        }
        EXPECT_TRUE(sets.empty());
    }
}

// What follows the last element and is no element (an end-of-file mark, a comment, text) is left; the
// elements before it load.
TEST_F(LoaderTest, XmlLeavesWhatFollowsTheLastElement) {
    testing_support::ScanOptions options;
    options.lineSpacing = 3000.0;
    options.pointSpacing = 3000.0;
    const auto written = testing_support::scanSphereCap({}, options);
    std::ostringstream text;
    writeScanSetElement(text, *written);
    // The tails are an end-of-file byte, a comment, a stray end tag and plain text. Each copy of
    // the string is taken once per iteration.
    for (const std::string tail : {"\x1a", "\n<!-- saved by hand -->\n", "</ScanSet>\n", "end of data\n"}) {
        SCOPED_TRACE(tail);
        writeFile(folder.file("tail.xml"), text.str() + tail);
        loadXmlFile(folder.file("tail.xml"), sets, host);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(points(), testing_support::collectPoints(*written));
        // Deleted and cleared before the next tail, so that each load is checked against one set
        // and the fixture does not delete the set again.
        delete sets.front();
        sets.clear();
    }
}

// ---- DAT ----------------------------------------------------------------------------------------------

TEST_F(LoaderTest, DatGivesOnePointAndOneTagPerRecord) {
    // A record is nine numbers: x, y, z, three more, then a vector. The first three become the
    // point, taken unscaled (5e3 loads as 5000), and the last three become the tag's vector.
    writeFile(folder.file("tags.dat"), "1 2 3 9 9 9 0 0 1\n"
                                       "-4.5\t5e3 6 9 9 9 0.6 0.8 0\n"
                                       "7 8 9 1 1\n"); // an incomplete record adds nothing

    loadDatFile(folder.file("tags.dat"), sets, host);

    EXPECT_EQ(framePointCounts(), std::vector<std::size_t>{2});
    EXPECT_EQ(points(), (std::vector<MathVector>{{1, 2, 3}, {-4.5, 5000, 6}}));
    ASSERT_EQ(host.tags.size(), 2u);
    EXPECT_EQ(host.tags[0].point.getCoordinates(), MathVector(1, 2, 3));
    EXPECT_EQ(host.tags[0].vector, MathVector(0, 0, 1));
    EXPECT_EQ(host.tags[1].point.getCoordinates(), MathVector(-4.5, 5000, 6));
    EXPECT_EQ(host.tags[1].vector, MathVector(0.6, 0.8, 0));
}

TEST_F(LoaderTest, DatStopsAtAWordThatIsNoNumber) {
    // The "x" in the second record ends the load, so the valid third record is never read.
    writeFile(folder.file("tags.dat"), "1 2 3 0 0 0 0 0 1\n1 2 x 0 0 0 0 0 1\n4 5 6 0 0 0 0 0 1\n");
    loadDatFile(folder.file("tags.dat"), sets, host);
    EXPECT_EQ(framePointCounts(), std::vector<std::size_t>{1});
    EXPECT_EQ(host.tags.size(), 1u);
}

// ---- XYZ ----------------------------------------------------------------------------------------------

std::string xyzPoint(int i) {
    // A point line of five fields separated by semicolons. The loader reads the first three as
    // millimetres, so xyzPoint(i) gives (1000·i, 500, -1000).
    return std::to_string(i) + ";\t0.5;\t-1;\t0.0;\t0.1;\n";
}

TEST_F(LoaderTest, XyzPointsWithoutMarkersLoadIntoOneFrame) {
    // A line that is no point is skipped and reading goes on, unlike DAT, which stops.
    writeFile(folder.file("saved.xyz"), xyzPoint(1) + xyzPoint(2) + "not a point\n" + xyzPoint(3));
    loadXyzFile(folder.file("saved.xyz"), sets, host);
    EXPECT_EQ(framePointCounts(), std::vector<std::size_t>{3});
    EXPECT_EQ(points(),
              (std::vector<MathVector>{{1000, 500, -1000}, {2000, 500, -1000}, {3000, 500, -1000}}));
}

TEST_F(LoaderTest, XyzMarkersCloseFramesAtEveryFiveHundredthLine) {
    // Line 0 opens and closes a frame that keeps taking points; the marker of line 250 opens a second
    // frame, which line 500 closes while it stays the current line.
    std::string text = "L 1\n";
    for (int i = 1; i < 500; ++i)
        text += (i == 250 ? " LH marker inside\n" : xyzPoint(i));
    text += "L 2\n";
    for (int i = 0; i < 10; ++i)
        text += xyzPoint(i);
    writeFile(folder.file("scan.xyz"), text);

    loadXyzFile(folder.file("scan.xyz"), sets, host);

    // The file ends with no frame open: the last frame is not appended a second time.
    EXPECT_EQ(framePointCounts(), (std::vector<std::size_t>{249, 259}));
    // The first progress report arrives at 30.
    EXPECT_EQ(host.progress.size(), 17u); // 511 lines
    EXPECT_EQ(host.progress.front(), 30);
}

TEST_F(LoaderTest, XyzFileEndingWithAnOpenFrameAppendsIt) {
    // A marker that is not on a 500th line leaves the frame open, so both points stay in one
    // frame. The file then ends with that frame open, and it is appended once.
    writeFile(folder.file("scan.xyz"), xyzPoint(1) + "L\n" + xyzPoint(2));
    loadXyzFile(folder.file("scan.xyz"), sets, host);
    EXPECT_EQ(framePointCounts(), std::vector<std::size_t>{2});
}

// ---- ASC ----------------------------------------------------------------------------------------------

std::string ascFile(int count, double startMillimetres, double stepMillimetres) {
    // A title line, then count lines whose x grows by the step. std::to_string writes six
    // decimals, for example "10.000000,2,3".
    std::string text = "x,y,z title line 1,2,3\n";
    for (int i = 0; i < count; ++i)
        text += std::to_string(startMillimetres + i * stepMillimetres) + ",2,3\n";
    return text;
}

TEST_F(LoaderTest, AscSplitsFramesAtJumpsAndAtAThousandPoints) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> frames;
    };
    // Expected frame counts. Points 10 mm apart each start a frame, and a run 1 mm apart is cut
    // every 1000 points (2500 gives 1000, 1000, 500). A first point 100 mm from the origin leaves
    // an empty first frame. A file with no readable point still gives a set whose surface has no
    // frames, which is why framePointCounts returns an empty list.
    const Case cases[] = {
        {"10 mm apart", ascFile(3, 0.0, 10.0), {1, 1, 1}},
        {"1 mm apart near the origin", ascFile(2500, 0.0, 1.0), {1000, 1000, 500}},
        {"first point far from the origin", ascFile(2500, 100.0, 1.0), {0, 1000, 1000, 500}},
        {"unreadable lines add nothing", "title\nx,y,z\n1,2,3\n1;2;3\n", {1}},
        {"no readable point adds no frame", "title\n1;2;3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(folder.file("scan.asc"), c.text);
        loadAscFile(folder.file("scan.asc"), sets, host);
        EXPECT_EQ(framePointCounts(), c.frames);
        for (_ScanSet<double>* set : sets)
            delete set;
        sets.clear();
    }
}

TEST_F(LoaderTest, AscReadsMillimetres) {
    writeFile(folder.file("scan.asc"), "title\n1.5,-2,3e-3\n");
    loadAscFile(folder.file("scan.asc"), sets, host);
    // Millimetres are scaled by 1000: 1.5 gives 1500, -2 gives -2000 and 3e-3 gives 3.
    EXPECT_EQ(points(), std::vector<MathVector>{MathVector(1500, -2000, 3)});
}

// ---- RAW and IMG --------------------------------------------------------------------------------------

std::string image(int rowBytes, int rows, int (*grey)(int row, int column)) {
    // Row after row, rowBytes bytes per row, each byte being grey(row, column) cut to a char.
    std::string bytes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rowBytes; ++c)
            bytes.push_back(static_cast<char>(grey(r, c)));
    return bytes;
}

// Makes a pixel's value tell its place. Within the first 256 rows and columns the grey is row plus
// column, so pixel (10, 10) loads as z = 20.
int diagonalGrey(int r, int c) {
    return (r + c) % 256;
}

// What the box dialog shows for a RAW file: labels and default values in pairs, in the order top,
// left, bottom, right.
const std::vector<std::string> RAW_BOX_SHOWN = {"Top", "10", "Left", "10", "Bottom", "481", "Right", "647"};

TEST_F(LoaderTest, RawBoxCancelledKeepsTheDefaults) {
    writeFile(folder.file("scan.raw"), image(648, 494, diagonalGrey));
    host.ui.expectEdit("Processing Box Settings", RAW_BOX_SHOWN, std::nullopt);
    loadRawFile(folder.file("scan.raw"), sets, host);

    // Rows 10 to 481, columns 10 to 647.
    const auto counts = framePointCounts();
    // Rows 10 to 481 inclusive give 472 frames, and columns 10 to 647 give 638 points per frame.
    EXPECT_EQ(counts.size(), 472u);
    EXPECT_EQ(counts.front(), 638u);
    // A point is (row, column, grey).
    EXPECT_EQ(points().front(), MathVector(10, 10, 20));
}

TEST_F(LoaderTest, RawBoxEnteredGivesPixelsAsPoints) {
    writeFile(folder.file("scan.raw"), image(648, 494, diagonalGrey));
    host.ui.expectEdit("Processing Box Settings", RAW_BOX_SHOWN,
                       std::vector<std::string>{"20", "30", "22", "31"});
    loadRawFile(folder.file("scan.raw"), sets, host);

    // The box rows 20 to 22 and columns 30 to 31 give three frames of two points each, every z
    // being row plus column.
    EXPECT_EQ(framePointCounts(), (std::vector<std::size_t>{2, 2, 2}));
    EXPECT_EQ(points(),
              (std::vector<MathVector>{
                  {20, 30, 50}, {20, 31, 51}, {21, 30, 51}, {21, 31, 52}, {22, 30, 52}, {22, 31, 53}}));
}

// A rejected value still loads: the fields before it as entered, the others at their defaults.
TEST_F(LoaderTest, RawBoxBeyondItsLimitsLoadsWhatTheDialogLeft) {
    writeFile(folder.file("scan.raw"), image(648, 494, diagonalGrey));
    host.ui.expectEdit("Processing Box Settings", RAW_BOX_SHOWN,
                       std::vector<std::string>{"470", "648", "475", "20"});
    // Left = 648 is past the last column, 647. Top = 470 was entered before it and is kept; left,
    // bottom and right stay at 10, 481 and 647. That gives rows 470 to 481, which is 12 frames of
    // 638 points.
    host.ui.expectMessage("\"Left\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    loadRawFile(folder.file("scan.raw"), sets, host);

    const auto counts = framePointCounts();
    EXPECT_EQ(counts.size(), 12u);
    EXPECT_EQ(counts.front(), 638u);
}

// A pixel of the box that the file does not hold has no value: the file is refused and says which; a box
// that the file holds whole loads, however short the file is.
TEST_F(LoaderTest, ImageShorterThanItsBoxIsRefused) {
    std::string bytes = image(648, 2, [](int, int) { return 7; });
    // Two whole rows of 648 bytes plus 100 bytes is 1396 bytes, so row 2 holds only columns 0 to
    // 99.
    bytes += std::string(100, '\x07'); // a third row cut short, after column 99
    writeFile(folder.file("short.raw"), bytes);
    struct Case {
        std::vector<std::string> box; // top, left, bottom, right
        std::string stop;             // what the loader tells; it loads when empty
    };
    // The first box needs row 2, column 100, at byte 2·648 + 100 = 1396, one past the end, so the
    // load is refused. The second box uses only row 2, columns 0 to 99, and the third uses rows 0
    // and 1, which are whole, so both load.
    const Case cases[] = {
        {{"1", "98", "3", "101"},
         "The file holds 1396 bytes: the box's pixel at row 2, column 100 (byte 1396) is missing."},
        {{"2", "0", "2", "99"}, ""},
        {{"0", "640", "1", "647"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box[0] + " " + c.box[2]);
        // Stops and scripted dialogs are reset and verified per case, so that each case's messages
        // are checked alone.
        host.stops.clear();
        host.ui.expectEdit("Processing Box Settings", RAW_BOX_SHOWN, c.box);
        if (c.stop.empty()) {
            loadRawFile(folder.file("short.raw"), sets, host);
            ASSERT_EQ(sets.size(), 1u);
            for (const MathVector& p : points())
                EXPECT_EQ(p.z, 7.0);
            for (_ScanSet<double>* set : sets)
                delete set;
            sets.clear();
        } else {
            EXPECT_THROW(loadRawFile(folder.file("short.raw"), sets, host), ETransReadScanSectionFailed);
            EXPECT_TRUE(sets.empty());
        }
        EXPECT_EQ(host.stops, c.stop.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.stop});
        host.ui.verify();
    }
}

// An empty IMG file is refused before the spot finder sees a black box.
TEST_F(LoaderTest, EmptyImgIsRefusedWithoutASpot) {
    writeFile(folder.file("empty.img"), "");
    // IMG's default box (150, 280, 350, 600) differs from RAW's.
    host.ui.expectEdit("Processing Box Settings", {"Top", "150", "Left", "280", "Bottom", "350", "Right", "600"},
                       std::nullopt);
    EXPECT_THROW(loadImgFile(folder.file("empty.img"), sets, host), ETransReadScanSectionFailed);
    host.ui.verify(); // no "Spot not found.", no centre
    EXPECT_TRUE(host.tags.empty());
    EXPECT_TRUE(sets.empty());
    // A refused IMG writes no histogram file.
    EXPECT_FALSE(std::filesystem::exists(folder.file("histogram.dat")));
}

// Rows are 1024 bytes, but the image keeps only 768 columns. The disc has radius 80, grey 20
// inside and 200 outside; bytes 768 to 1023 are 99, so any 99 that is loaded would show that
// padding was read.
TEST_F(LoaderTest, ImgKeepsSevenHundredSixtyEightColumnsAndTagsTheSpot) {
    // A dark disc about row 250, column 440 on a bright background; bytes past column 767 are not
    // part of the image.
    writeFile(folder.file("spot.img"), image(1024, 482, [](int r, int c) {
                  if (c >= 768)
                      return 99;
                  const int dr = r - 250, dc = c - 440;
                  return dr * dr + dc * dc <= 80 * 80 ? 20 : 200;
              }));
    host.ui.expectEdit("Processing Box Settings",
                       {"Top", "150", "Left", "280", "Bottom", "350", "Right", "600"}, std::nullopt);
    host.ui.expectMessage("Center of spot: ( 250.000, 440.000 ) Quality = 100.0", "Orbisk",
                          MessageButtons::Ok, MessageAnswer::Ok);
    loadImgFile(folder.file("spot.img"), sets, host);

    host.ui.verify();
    ASSERT_EQ(host.tags.size(), 1u);
    EXPECT_EQ(host.tags[0].point.getCoordinates(), MathVector(250, 440, 255));
    // The default rows 150 to 350 give 201 frames.
    EXPECT_EQ(framePointCounts().size(), 201u);
    EXPECT_TRUE(std::filesystem::exists(folder.file("histogram.dat")));

    // The last columns of the image are its own, not the padding of the row (and a spot of one level is
    // no spot).
    host.ui.expectEdit("Processing Box Settings",
                       {"Top", "150", "Left", "280", "Bottom", "350", "Right", "600"},
                       std::vector<std::string>{"0", "760", "0", "767"});
    host.ui.expectMessage("Spot not found.", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    loadImgFile(folder.file("spot.img"), sets, host);
    // The second load adds its set after the first, which is kept.
    ASSERT_EQ(sets.size(), 2u);
    for (const MathVector& p : testing_support::collectPoints(*sets.back()))
        EXPECT_EQ(p.z, 200.0);
}

// ---- TFM ----------------------------------------------------------------------------------------------

TEST_F(LoaderTest, TfmMovesEveryLoadedPoint) {
    // DAT points are taken as given in micrometres, while the TFM translation 1, 2, 3 is read as
    // millimetres. The points therefore move by 1000, 2000 and 3000.
    writeFile(folder.file("tags.dat"), "1 2 3 0 0 0 0 0 1\n10 20 30 0 0 0 0 0 1\n");
    loadDatFile(folder.file("tags.dat"), sets, host);
    writeFile(folder.file("shift.tfm"), "1 0 0 1\n0 1 0 2\n0 0 1 3\n");
    MathMatrix transform;

    loadTfmFile(folder.file("shift.tfm"), sets, transform, host);

    EXPECT_EQ(points(), (std::vector<MathVector>{{1001, 2002, 3003}, {1010, 2020, 3030}}));
    EXPECT_EQ(transform.getTranslation(), MathVector(1000, 2000, 3000));
    EXPECT_EQ(sets.size(), 1u);
}

TEST_F(LoaderTest, TfmRotatesWithTheRowsAsWritten) {
    writeFile(folder.file("tags.dat"), "1 2 3 0 0 0 0 0 1\n");
    loadDatFile(folder.file("tags.dat"), sets, host);
    // The rows map (x, y, z) to (-y, x, z + 1): the 0.001 mm translation is 1 µm. So (1, 2, 3)
    // becomes (-2, 1, 4).
    writeFile(folder.file("turn.tfm"), "0 -1 0 0  1 0 0 0  0 0 1 0.001");
    MathMatrix transform;
    loadTfmFile(folder.file("turn.tfm"), sets, transform, host);
    EXPECT_EQ(points(), std::vector<MathVector>{MathVector(-2, 1, 4)});
}

TEST_F(LoaderTest, TfmWithFewerThanTwelveNumbersChangesNothing) {
    writeFile(folder.file("tags.dat"), "1 2 3 0 0 0 0 0 1\n");
    loadDatFile(folder.file("tags.dat"), sets, host);
    // Only eleven numbers, so the load throws. The points keep their place and the transform stays
    // the identity.
    writeFile(folder.file("short.tfm"), "1 0 0 1\n0 1 0 2\n0 0 1\n");
    MathMatrix transform;

    EXPECT_THROW(loadTfmFile(folder.file("short.tfm"), sets, transform, host), ETransReadHeaderFailed);

    EXPECT_EQ(points(), std::vector<MathVector>{MathVector(1, 2, 3)});
    EXPECT_EQ(transform.getTranslation(), MathVector());
    EXPECT_EQ(transform.getRow(0), MathVector(1, 0, 0));
}

// ---- huge files of nothing -----------------------------------------------------------------------

// A text loader holds one window of its file, whatever the file's size: a file of zeros (sparse, made at
// test time) is read through once and kept as no more than it gives. Each load runs in a child process of
// its own, so that its peak memory is weighed alone.
struct HugeFileCase {
    const char* name;
    const char* extension;
    std::string start; // the bytes written first; zeros follow up to the size
    std::function<void(const std::string&, DocumentScanSets&, LoaderHost&)> load;
    // The text loadOutcome gives, for example "1 sets, 0 points" or "ETransReadHeaderFailed".
    std::string outcome;
};

// Named by its case in test output.
inline void PrintTo(const HugeFileCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeFileTest : public LoaderTest, public ::testing::WithParamInterface<HugeFileCase> {};

// The sets and points a load gave, or the error it raised.
std::string loadOutcome(const HugeFileCase& c, const std::string& path) {
    // The sets and recorder live inside the child's run and are deleted before the outcome is
    // returned, so only the text leaves the child.
    DocumentScanSets loaded;
    RecordingLoaderHost recorder;
    std::string outcome;
    try {
        c.load(path, loaded, recorder);
        std::size_t points = 0;
        for (const _ScanSet<double>* set : loaded)
            points += testing_support::collectPoints(*set).size();
        outcome = std::to_string(loaded.size()) + " sets, " + std::to_string(points) + " points";
    } catch (const ETransReadHeaderFailed&) {
        outcome = "ETransReadHeaderFailed";
    } catch (const std::exception& e) {
        outcome = std::string("other error: ") + e.what();
    }
    for (_ScanSet<double>* set : loaded)
        delete set;
    return outcome;
}

TEST_P(HugeFileTest, IsReadThroughOnceWithoutMemoryGrowingWithTheFile) {
    // 32 MiB, which is twice the 16 MiB bound on peak growth, so a loader that kept the whole file
    // would exceed it.
    constexpr std::uintmax_t size = std::uintmax_t(32) << 20;
    constexpr long boundKiB = 16 * 1024; // buffers and the sanitizers' bookkeeping
    const HugeFileCase& c = GetParam();
    const std::string path = folder.file(std::string("zeros") + c.extension);
    writeFile(path, c.start);
    // Extends the file past its start bytes with zeros, without writing them (a sparse file).
    std::filesystem::resize_file(path, size);
    // The load runs alone in a child process. The report is its outcome text, and peakGrowthKiB is
    // how far its memory grew.
    const orbisk_test::ChildRun run = orbisk_test::runInChild([&] { return loadOutcome(c, path); });
    // ASSERT, so that the report and the peak are compared only for a child that finished.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, c.outcome);
    EXPECT_LE(run.peakGrowthKiB, boundKiB);
}

INSTANTIATE_TEST_SUITE_P(
    TextLoaders, HugeFileTest,
    ::testing::Values(
        HugeFileCase{"XyzZeros", ".xyz", "", loadXyzFile, "1 sets, 0 points"},
        HugeFileCase{"XyzPointThenZeros", ".xyz", "1;2;3;0;0;\n", loadXyzFile, "1 sets, 1 points"},
        HugeFileCase{"AscZeros", ".asc", "", loadAscFile, "1 sets, 0 points"},
        HugeFileCase{"DatZeros", ".dat", "", loadDatFile, "1 sets, 0 points"},
        HugeFileCase{"DatRecordThenSpaces", ".dat", "1 2 3 0 0 0 0 0 1" + std::string(1 << 20, ' '),
                     loadDatFile, "1 sets, 1 points"},
        HugeFileCase{"TfmZeros", ".tfm", "",
                     [](const std::string& path, DocumentScanSets& s, LoaderHost& h) {
                         // A fresh transform for each run, local to the case.
                         MathMatrix transform;
                         loadTfmFile(path, s, transform, h);
                     },
                     "ETransReadHeaderFailed"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
