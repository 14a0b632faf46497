/*
 * Tests the document's Open command and its command-line open: which scan sets and point tags stay
 * or are added, which boxes appear with which text, what is logged, and what the frame title and
 * the Open dialog's initial name become. Each test queues the expected dialog answer, questions
 * and boxes on `ui_` in the order they must come, then calls `OnFileOpen` or `OnOpenDocument` and
 * checks `doc_`. `OpenTest` adds path, counting and BIN-writing helpers to `DocumentTest`, and
 * `OpenRefuses` runs one table of files holding non-finite or oversized numbers through the same
 * checks.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/scan_set_element.h"
#include "core/bin_writer.h"
#include "core/lmb_writer.h"
#include "core/lml_writer.h"
#include "core/scan_set.h"
#include "feature/feat_sphere.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

constexpr char OPEN_TITLE[] = "Select Scan Data File(s)...";
// The plain sentences that come first in the boxes of files that cannot be opened at all.
constexpr char NO_SUCH_FILE[] = "There is no file or folder of that name.\n";
constexpr char A_FOLDER[] = "It is a folder, not a file.\n";
constexpr char NOT_A_REGULAR_FILE[] = "It is not a regular file but a pipe, device or socket, which is never read.\n";

// A small synthetic scan of `surfaces` passes.
std::unique_ptr<_ScanSet<double>> smallScan(int surfaces) {
    // Only the pass count varies between callers; the spacings stay fixed, so each pass holds a
    // small number of points.
    testing_support::ScanOptions options;
    options.surfaceCount = surfaces;
    options.lineSpacing = 4000.0;
    options.pointSpacing = 4000.0;
    return testing_support::scanSphereCap({}, options);
}

class OpenTest : public DocumentTest {
protected:
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

    // Opens the paths with the Open command; the questions asked on the way are the caller's.
    void open(const std::vector<std::string>& paths) {
        // `expectOpenFiles` takes filesystem paths, so the strings are converted one by one.
        std::vector<std::filesystem::path> answer(paths.begin(), paths.end());
        // Queues only the dialog's answer and does not open anything, so the caller can queue the
        // questions and boxes that follow before calling `OnFileOpen`.
        ui_.expectOpenFiles(OPEN_TITLE, answer);
    }

    // Sums the points of every set, so tests can compare the document's total with the renderer's
    // count before and after a failed open.
    std::size_t pointCount() const {
        std::size_t n = 0;
        for (const _ScanSet<double>* set : doc_->scanSets())
            n += testing_support::collectPoints(*set).size();
        return n;
    }

    void writeBin(const std::string& name, int surfaces) {
        // The BIN is written from `smallScan`; through Open each of its passes becomes one scan
        // set, as the set counts below show.
        _TransBinType3Writer<double>().write(file(name), *smallScan(surfaces));
    }
};

TEST_F(OpenTest, CancelledDialogChangesNothingAndShowsNoProgress) {
    // An empty answer stands for the cancelled dialog.
    ui_.expectOpenFiles(OPEN_TITLE, {});
    doc_->OnFileOpen();
    EXPECT_TRUE(ui_.progress().empty());
    EXPECT_EQ(doc_->scanSetCount(), 0);
}

// The document starts empty, so no dispose question comes: 2 sets from the two-pass BIN, 1 from
// the XYZ and 1 from the DAT make 4, and only the DAT brings a point tag.
TEST_F(OpenTest, SeveralFilesAreLoadedInOrderAndLogged) {
    writeBin("two.bin", 2);
    writeBytes(folder_ / "one.xyz", "1;\t2;\t3;\t0.0;\t0.1;\n");
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    open({file("two.bin"), file("one.xyz"), file("tags.dat")});

    doc_->OnFileOpen();

    ASSERT_EQ(doc_->scanSetCount(), 4);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().back()), (std::vector<MathVector>{{1, 2, 3}}));
    EXPECT_EQ(doc_->pointTagCount(), 1);
    const auto entries = logEntries();
    // One start entry plus one entry per opened path gives 4.
    ASSERT_EQ(entries.size(), 4u); // the start entry first
    EXPECT_EQ(entries[1], "Loading scan data from " + file("two.bin") + "\r\n");
    EXPECT_EQ(entries[3], "Loading scan data from " + file("tags.dat") + "\r\n");
    EXPECT_EQ(ui_.frameTitle(), file("tags.dat"));
    EXPECT_EQ(doc_->openDialog().initialName, file("tags.dat"));
    EXPECT_EQ(ui_.progress().front(), -1);
    EXPECT_EQ(ui_.progress().back(), -2);
}

// Each open after the first asks both questions; the first case keeps everything, the second
// disposes and clears once.
TEST_F(OpenTest, DisposeAndClearQuestionsDecideWhatStays) {
    struct Case {
        MessageAnswer dispose, clear;
        int sets, tags;
    };
    // Traced: tags.dat gives 1 set and 1 tag; with No/No more.dat and tags.dat each add one,
    // making 3 and 3; with Yes/Yes more.dat replaces the first, leaving 1 and 1, and tags.dat then
    // makes 2 and 2.
    const Case cases[] = {{MessageAnswer::No, MessageAnswer::No, 3, 3},
                          {MessageAnswer::Yes, MessageAnswer::Yes, 2, 2}};
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    writeBytes(folder_ / "more.dat", "4 5 6 0 0 0 0 0 1\n");
    for (const Case& c : cases) {
        // This first open meets an empty document, so no question is queued for it.
        open({file("tags.dat")});
        doc_->OnFileOpen();
        open({file("more.dat")});
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, c.dispose);
        ui_.expectMessage("Clear point tags?", "Point Tag", MessageButtons::YesNo, c.clear);
        // Every expectation for both opens is queued before either call, and the calls take them
        // in that order.
        open({file("tags.dat")});
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::No);
        ui_.expectMessage("Clear point tags?", "Point Tag", MessageButtons::YesNo, MessageAnswer::No);
        doc_->OnFileOpen();
        doc_->OnFileOpen();
        EXPECT_EQ(doc_->scanSetCount(), c.sets);
        EXPECT_EQ(doc_->pointTagCount(), c.tags);
        // New sets follow the old ones.
        EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().back()),
                  (std::vector<MathVector>{{1, 2, 3}}));
        // Emptying sets and tags lets the next case's first open go without questions.
        doc_->deleteAllScanSets();
        doc_->pointTags().clear();
    }
}

// The second file cannot be opened: it adds nothing and takes nothing, the box names it once, and the
// third still loads.
TEST_F(OpenTest, FailingFileInTheMiddleTakesOnlyItself) {
    writeBin("first.bin", 1);
    writeBin("third.bin", 2);
    open({file("first.bin"), file("missing.lmb"), file("third.bin")});
    // The missing file gets one box; the other two files load without one.
    ui_.expectMessage(file("missing.lmb") + ": " + NO_SUCH_FILE + "File open failed.", "File Open Error",
                      MessageButtons::Ok,
                      MessageAnswer::Ok);

    doc_->OnFileOpen();

    // 1 set from first.bin and 2 from third.bin; the missing file adds none.
    EXPECT_EQ(doc_->scanSetCount(), 3);
    // The start entry and all three paths, the missing one included, are logged.
    EXPECT_EQ(logEntries().size(), 4u);
    EXPECT_EQ(ui_.frameTitle(), file("third.bin"));
}

// One missing path per loader kind: each reports the same sentence and the generic text.
TEST_F(OpenTest, EveryLoaderReportsAMissingFile) {
    for (const char* name :
         {"gone.raw", "gone.xml", "gone.dat", "gone.img", "gone.xyz", "gone.asc", "gone.lml", "gone.tfm"}) {
        SCOPED_TRACE(name);
        // No Processing Box question is queued for the .raw and .img paths, so the missing file is
        // reported before that question would come.
        open({file(name)});
        ui_.expectMessage(file(name) + ": " + NO_SUCH_FILE + "File open failed.", "File Open Error",
                          MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
    }
}

TEST_F(OpenTest, OtherLoadErrorsNameTheFileThenTheirText) {
    writeBin("first.bin", 1);
    writeBytes(folder_ / "bad.xml", "<ScanSurface Frames=\"0\">\n");
    open({file("first.bin"), file("bad.xml")});
    // The file starts with "<ScanSurface": its first six bytes match "<ScanSet" and byte 6 is
    // where they part, hence "at byte 6".
    ui_.expectMessage(file("bad.xml") +
                          ": ScanSet element 1, from byte 0, cannot be read at byte 6: its ScanSet start tag is "
                          "missing or damaged.\n" +
                          EScanSetBadRead(NO_WHAT).what(),
                      "File Open Error",
                      MessageButtons::Ok, MessageAnswer::Ok);

    doc_->OnFileOpen();

    // The failed XML adds nothing and the title stays on the file that loaded.
    EXPECT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(ui_.frameTitle(), file("first.bin"));
}

TEST_F(OpenTest, LoaderIsChosenByTheFirstExtensionAnywhereInThePath) {
    // The loader follows ".Bin", the first extension in the name, not the last, and matches it
    // without regard to case.
    writeBin("scan.Bin.xyz", 1); // a BIN file, whatever follows
    // A .txt path has no loader: it is skipped without a box.
    writeBytes(folder_ / "notes.txt", "1;2;3;4;5;\n");
    open({file("scan.Bin.xyz"), file("notes.txt")});

    doc_->OnFileOpen();

    EXPECT_EQ(doc_->scanSetCount(), 1);
    // The start entry, the BIN path and the skipped .txt path make 3.
    EXPECT_EQ(logEntries().size(), 3u); // the skipped path is logged too
}

// Through Open all passes of an LML file form one set; the command-line open below gives one set
// per pass instead.
TEST_F(OpenTest, LmlGivesOneSetForAllPassesThroughOpen) {
    _TransLMLWriter<double>().write(file("passes.lml"), *smallScan(3));
    open({file("passes.lml")});
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(doc_->scanSets().front()->surfaces.size(), 3u);
}

TEST_F(OpenTest, TfmMovesTheLoadedPointsAndAddsNoSet) {
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    // The translation column is 1, 2, 3; the document's transform holds it as 1000, 2000, 3000 and
    // the loaded point moves by that much.
    writeBytes(folder_ / "shift.tfm", "1 0 0 1\n0 1 0 2\n0 0 1 3\n");
    open({file("tags.dat"), file("shift.tfm")});
    doc_->OnFileOpen();
    // The transform moves the points in place and adds no set of its own.
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{1001, 2002, 3003}}));
    EXPECT_EQ(doc_->transform().getTranslation(), MathVector(1000, 2000, 3000));
}

// A feature drawn over the points no longer lies on them once a transform has moved them; a second
// data file that moves nothing leaves it.
TEST_F(OpenTest, TfmTakesAwayTheFeaturesDrawnOverThePointsItMoves) {
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    writeBytes(folder_ / "more.dat", "4 5 6 0 0 0 0 0 1\n");
    writeBytes(folder_ / "shift.tfm", "1 0 0 1\n0 1 0 2\n0 0 1 3\n");
    open({file("tags.dat")});
    doc_->OnFileOpen();
    // The feature stands for one drawn over the loaded points.
    doc_->renderer().addFeature(std::make_unique<_FeatSphere<double>>());
    for (const char* name : {"more.dat", "shift.tfm"}) {
        open({file(name)});
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::No);
        ui_.expectMessage("Clear point tags?", "Point Tag", MessageButtons::YesNo, MessageAnswer::No);
        doc_->OnFileOpen();
        // The second data file leaves the feature; only the transform file removes it.
        EXPECT_EQ(doc_->renderer().getFeatures().empty(), std::string(name) == "shift.tfm") << name;
    }
}

TEST_F(OpenTest, ShortTfmShowsItsErrorAndKeepsTheSets) {
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    // A single line holds 4 of the twelve numbers the transform needs.
    writeBytes(folder_ / "short.tfm", "1 0 0 1\n");
    open({file("tags.dat"), file("short.tfm")});
    ui_.expectMessage(file("short.tfm") + ": The file holds 4 numbers, fewer than the twelve of a transform.\n" +
                          ETransReadHeaderFailed().what(),
                      "File Open Error",
                      MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileOpen();
    // The set stays and its point is not moved.
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{1, 2, 3}}));
}

TEST_F(OpenTest, RawBoxIsAskedOnTheWay) {
    // The file is filled with byte 5, so every point read from it gets z 5.
    writeBytes(folder_ / "scan.raw", std::string(648 * 494, '\x05'));
    open({file("scan.raw")});
    // The box is answered as Top 0, Left 0, Bottom 1, Right 1; the four points show that both
    // bounds are included, a 2 by 2 box.
    ui_.expectEdit("Processing Box Settings", {"Top", "10", "Left", "10", "Bottom", "481", "Right", "647"},
                   std::vector<std::string>{"0", "0", "1", "1"});
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}}));
}

// ---- failures take back only what the file added ---------------------------------------------------

// A damaged file opened after answering No: the kept sets stay, and the view, the title and the
// document agree.
TEST_F(OpenTest, DamagedFileAfterNoKeepsTheKeptSets) {
    writeBin("kept.bin", 2);
    open({file("kept.bin")});
    doc_->OnFileOpen();
    const std::size_t points = pointCount();
    auto cut = smallScan(2);
    _TransLMBWriter<double>().write(file("cut.lmb"), *cut);
    // Cutting the last 6 bytes leaves the file ending inside its second pass.
    std::filesystem::resize_file(folder_ / "cut.lmb", std::filesystem::file_size(folder_ / "cut.lmb") - 6);

    open({file("cut.lmb")});
    ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::No);
    // The byte named is the cut file's size, the offset where reading ran out.
    ui_.expectMessage(file("cut.lmb") + ": The file ends inside pass 2, at byte " +
                          std::to_string(std::filesystem::file_size(folder_ / "cut.lmb")) + ".\n" +
                          ETransReadScanSectionFailed().what(),
                      "File Open Error",
                      MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileOpen();

    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(pointCount(), points);
    // The renderer must draw exactly the kept points, not some of the damaged file's points.
    EXPECT_EQ(doc_->renderer().getPointCount(), points);
    EXPECT_EQ(ui_.frameTitle(), file("kept.bin"));
}

// "Dispose previous scan data?" answered Yes: the old data, with the features found in them, go only
// once a new file has loaded; an open that brings nothing leaves the document as it was.
TEST_F(OpenTest, DisposeWaitsForTheNewData) {
    writeBin("old.bin", 2);
    writeBin("new.bin", 1);
    writeBytes(folder_ / "empty.xyz", "");
    writeBytes(folder_ / "bad.xml", "<ScanSurface Frames=\"0\">\n");
    // The same text `OtherLoadErrorsNameTheFileThenTheirText` expects for this file, without the
    // path in front.
    const std::string badXml =
        "ScanSet element 1, from byte 0, cannot be read at byte 6: its ScanSet start tag is missing or damaged.\n" +
        std::string(EScanSetBadRead(NO_WHAT).what());
    struct Case {
        const char* name;
        std::vector<std::string> files;
        // Each box is given as a file name followed by its text; the loop prefixes the folder to
        // make the full path.
        std::vector<std::string> errors; // the boxes, in order
        bool disposed;
    };
    const Case cases[] = {
        {"new file", {"new.bin"}, {}, true},
        {"missing file", {"missing.bin"}, {"missing.bin: " + std::string(NO_SUCH_FILE) + "File open failed."}, false},
        {"damaged file", {"bad.xml"}, {"bad.xml: " + badXml}, false},
        {"empty file", {"empty.xyz"}, {"empty.xyz: no scan data found."}, false},
        {"one of two loads",
         {"bad.xml", "new.bin"},
         {"bad.xml: " + badXml},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty document, so opening old.bin asks no dispose question.
        doc_->deleteAllScanSets();
        doc_->renderer().clearFeatures();
        open({file("old.bin")});
        doc_->OnFileOpen();
        const std::size_t oldPoints = pointCount();
        // The feature is added after the old data are loaded, so it stands for one found in them.
        doc_->renderer().addFeature(std::make_unique<_FeatSphere<double>>());

        std::vector<std::string> paths;
        for (const std::string& name : c.files)
            paths.push_back(file(name));
        open(paths);
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes);
        for (const std::string& error : c.errors)
            ui_.expectMessage((folder_ / error).string(), "File Open Error", MessageButtons::Ok,
                              MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();

        // Disposed means only new.bin's single set is left; otherwise old.bin's two remain.
        EXPECT_EQ(doc_->scanSetCount(), c.disposed ? 1 : 2);
        EXPECT_EQ(doc_->renderer().getFeatures().empty(), c.disposed);
        EXPECT_EQ(doc_->renderer().getPointCount(), pointCount());
        if (!c.disposed) {
            EXPECT_EQ(pointCount(), oldPoints);
        }
        EXPECT_EQ(ui_.frameTitle(), file(c.disposed ? "new.bin" : "old.bin"));
    }
}

// A file that gives no point says so, whatever its kind, and adds nothing; the reader's own error may
// say it instead.
TEST_F(OpenTest, FileWithoutAPointSaysSo) {
    _ScanSet<double> noSurface;
    std::ostringstream xml;
    // A ScanSet element with no surfaces: well-formed XML that yields no point.
    writeScanSetElement(xml, noSurface);
    struct Case {
        const char* name;
        std::string bytes;
        // When false, only the path prefix is checked, because the reader's own error may replace
        // the sentence.
        bool exact; // the box says "no scan data found.", after the reason when there is one
        std::string reason = "";
    };
    const std::string passedOver = "Read 0 points; passed over 1 line that is neither a point nor a marker, line 1.\n";
    const Case cases[] = {
        {"empty.xyz", "", true},
        {"words.xyz", "no numbers here\n", true, passedOver},
        {"title.asc", "title line only\n", true},
        {"empty.dat", "", true},
        {"nothing.xml", xml.str(), true},
        {"zeros.lmb", std::string(65536, '\0'), false},
        {"zeros.lml", std::string(65536, '\0'), false},
        {"zeros.bin", std::string(65536, '\0'), false},
        {"zeros.xyz", std::string(65536, '\0'), true, passedOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder_ / c.name, c.bytes);
        open({file(c.name)});
        ui_.expectAnyMessage("File Open Error", MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
        ASSERT_FALSE(ui_.messages().empty());
        const std::string& shown = ui_.messages().back();
        if (c.exact) {
            EXPECT_EQ(shown, file(c.name) + ": " + c.reason + "no scan data found.");
        } else {
            EXPECT_EQ(shown.rfind(file(c.name) + ": ", 0), 0u) << shown;
        }
        EXPECT_EQ(doc_->scanSetCount(), 0);
        // The title stays at the fixture's starting value because nothing loaded.
        EXPECT_EQ(ui_.frameTitle(), "started");
    }
}

// A file name is bytes, not text: one that is not UTF-8 opens like any other and is shown as it is.
TEST_F(OpenTest, FileNameThatIsNotUtf8Opens) {
    // Bytes 0xFF and 0xE9 cannot stand alone in UTF-8.
    writeBin("scan\xff.bin", 2);
    writeBytes(folder_ / "caf\xe9.xyz", "1;2;3;0;0;\nbroken\n");
    open({file("scan\xff.bin"), file("caf\xe9.xyz")});
    ui_.expectMessage(file("caf\xe9.xyz") + ": Read 1 point; passed over 1 line that is neither a point nor a marker, line 2.",
                      "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileOpen();
    // 2 sets from the BIN and 1 from the partly read XYZ.
    EXPECT_EQ(doc_->scanSetCount(), 3);
    EXPECT_EQ(ui_.frameTitle(), file("caf\xe9.xyz"));
    EXPECT_EQ(doc_->openDialog().initialName, file("caf\xe9.xyz"));
}

// A file name cannot forge a log entry: its control characters are replaced.
TEST_F(OpenTest, FileNameControlCharactersAreReplacedInTheLog) {
    // The line breaks in the name would otherwise start a new log line with a line of dashes; the
    // .txt path is skipped without a box but is still logged.
    const std::string name = "a\r\n--------\r\nforged.txt";
    open({file(name)});
    doc_->OnFileOpen();
    EXPECT_EQ(lastLogEntry(),
              "Loading scan data from " + (folder_ / "a?\?--------?\?forged.txt").string() + "\r\n");
}

// NaN, infinity or a coordinate that overflows once scaled: the reader's own error, and nothing of the
// file loaded (no set, no point tag).
struct NotANumber {
    const char* name;
    const char* file;
    // Writes the test file at the given path; the writers differ per format.
    std::function<void(const std::string&)> write;
    // Only this name is searched for in the box, not its full text.
    const char* error; // class named in the error's text
};

inline void PrintTo(const NotANumber& c, std::ostream* os) {
    *os << c.name;
}

void writeText(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
}

// A small scan whose last point has a NaN x.
std::unique_ptr<_ScanSet<double>> scanWithNaN() {
    // One pass is enough; the NaN goes into the last point of its last frame.
    auto set = smallScan(1);
    _ScanSurface<double>& surface = *set->surfaces.front();
    _ScanLine<double>& line = *surface.at(surface.size() - 1)->getScanLine();
    _GeoPoint<double>& p = line.points.back()->position();
    // y and z are kept, so only x is not finite.
    p.setCoordinates(std::nan(""), p.y(), p.z());
    return set;
}

const NotANumber notANumbers[] = {
    {"Xyz", "bad.xyz", [](const std::string& f) { writeText(f, "1;2;3;0;0;\n4;nan;6;0;0;\n"); },
     "EScanPointBadRead"},
    {"XyzOverflow", "big.xyz", [](const std::string& f) { writeText(f, "1;2;3;0;0;\n1e307;5;6;0;0;\n"); },
     "EScanPointBadRead"},
    {"Asc", "bad.asc", [](const std::string& f) { writeText(f, "title\n1,2,3\n4,5,inf\n"); },
     "EScanPointBadRead"},
    {"Dat", "bad.dat", [](const std::string& f) { writeText(f, "1 2 3 0 0 0 0 0 1\n4 5 6 0 0 0 nan 0 1\n"); },
     "EScanPointBadRead"},
    {"Tfm", "bad.tfm", [](const std::string& f) { writeText(f, "1 0 0 1\n0 1 0 2\n0 0 nan 3\n"); },
     "ETransReadHeaderFailed"},
    {"Xml", "bad.xml",
     [](const std::string& f) {
         // Text mode is enough for XML; the element is written with the NaN in place.
         std::ofstream out(f);
         writeScanSetElement(out, *scanWithNaN());
     },
     "EScanPointBadRead"},
    {"Lmb", "bad.lmb", [](const std::string& f) { _TransLMBWriter<double>().write(f, *scanWithNaN()); },
     "ETransReadScanSectionFailed"},
    {"Lml", "bad.lml", [](const std::string& f) { _TransLMLWriter<double>().write(f, *scanWithNaN()); },
     "ETransReadScanSectionFailed"},
};

// Combines `OpenTest`'s helpers with gtest parameters, one run per table row.
class OpenRefuses : public OpenTest, public testing::WithParamInterface<NotANumber> {};

TEST_P(OpenRefuses, NumbersThatAreNoMeasurements) {
    // A prior set and tag, so the test can show a refused file leaves them untouched.
    writeBytes(folder_ / "tags.dat", "7 8 9 0 0 0 0 0 1\n");
    open({file("tags.dat")});
    doc_->OnFileOpen();
    const std::string path = file(GetParam().file);
    GetParam().write(path);
    // Taken before the refused open so its translation can be compared afterwards.
    const MathMatrix transform = doc_->transform();

    open({path});
    // Keeping the old data and tags means anything new after the refusal would show as a second
    // set or tag.
    ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::No);
    ui_.expectMessage("Clear point tags?", "Point Tag", MessageButtons::YesNo, MessageAnswer::No);
    ui_.expectAnyMessage("File Open Error", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileOpen();

    const std::string shown = ui_.messages().back();
    // The box starts with the full path and ": ".
    EXPECT_EQ(shown.substr(0, path.size() + 2), path + ": ");
    EXPECT_NE(shown.find(GetParam().error), std::string::npos) << shown;
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{7, 8, 9}}));
    EXPECT_EQ(doc_->pointTagCount(), 1);
    EXPECT_EQ(doc_->transform().getTranslation(), transform.getTranslation());
}

// The row's name becomes the test's name, such as
// Formats/OpenRefuses.NumbersThatAreNoMeasurements/Xyz.
INSTANTIATE_TEST_SUITE_P(Formats, OpenRefuses, testing::ValuesIn(notANumbers),
                         [](const testing::TestParamInfo<NotANumber>& info) { return info.param.name; });

// Only regular files are opened: a FIFO would block the open until some writer came.
TEST_F(OpenTest, FifoIsNoFileToOpen) {
    for (const char* name : {"pipe.xyz", "pipe.bin", "pipe.lml", "pipe.raw"}) {
        SCOPED_TRACE(name);
        // Mode 0600 lets only the owner read or write the FIFO; the test stops if it cannot be
        // made.
        ASSERT_EQ(::mkfifo(file(name).c_str(), 0600), 0);
        // No Processing Box question is queued for pipe.raw, so the pipe is refused before that
        // question.
        open({file(name)});
        ui_.expectMessage(file(name) + ": " + NOT_A_REGULAR_FILE + "File open failed.", "File Open Error",
                          MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
        EXPECT_EQ(doc_->scanSetCount(), 0);
    }
}

// ---- command-line open ----------------------------------------------------------------------------

TEST_F(OpenTest, CommandLineOpenAppendsOneSetPerSectionOrPass) {
    // Command-line opens count sets per pass: 2 from the BIN, 3 from the LML and 1 from the LMB
    // make 6.
    writeBin("two.bin", 2);
    _TransLMLWriter<double>().write(file("three.lml"), *smallScan(3));
    _TransLMBWriter<double>().write(file("one.lmb"), *smallScan(1));

    EXPECT_TRUE(doc_->OnOpenDocument(file("two.bin")));
    EXPECT_TRUE(doc_->OnOpenDocument(file("three.lml")));
    EXPECT_TRUE(doc_->OnOpenDocument(file("one.lmb")));

    EXPECT_EQ(doc_->scanSetCount(), 6);
    EXPECT_EQ(lastLogEntry(), "Loading scan data from " + file("one.lmb") + "\r\n");
    EXPECT_EQ(doc_->openDialog().initialName, file("one.lmb"));
    // Command-line opens report no progress.
    EXPECT_TRUE(ui_.progress().empty());
}

TEST_F(OpenTest, CommandLineOpenOfAMissingFileHasItsOwnBox) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    // The first 40 characters of `NO_SUCH_FILE` are its sentence without the newline; this box has
    // its own title and form.
    ui_.expectMessage("Cannot open data file: \"" + file("missing.bin") + "\".\n" + std::string(NO_SUCH_FILE, 40),
                      "File open failed...",
                      MessageButtons::Ok, MessageAnswer::Ok);
    // The open returns true even though nothing loaded.
    EXPECT_TRUE(doc_->OnOpenDocument(file("missing.bin")));
    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(ui_.frameTitle(), file("two.bin"));
}

TEST_F(OpenTest, CommandLineOpenOfADamagedFileShowsItsError) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    writeBytes(folder_ / "bad.bin", "not a BIN file");
    // "not a BIN file" is 14 bytes.
    ui_.expectMessage(file("bad.bin") + ": The file holds 14 bytes, fewer than the 256 of a BIN file header.\n" +
                          ETransReadHeaderFailed().what(),
                      "File Open Error",
                      MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnOpenDocument(file("bad.bin"));
    EXPECT_EQ(doc_->scanSetCount(), 2);
}

// A folder or a file that gives no point is told, not ignored.
TEST_F(OpenTest, CommandLineOpenThatBringsNothingSaysWhy) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    std::filesystem::create_directory(folder_ / "scans");
    // The .bin extension does not make a folder a file.
    std::filesystem::create_directory(folder_ / "folder.bin");
    for (const char* name : {"scans", "folder.bin"}) {
        SCOPED_TRACE(name);
        // The first 27 characters of `A_FOLDER` are its sentence without the newline.
        ui_.expectMessage("Cannot open data file: \"" + file(name) + "\".\n" + std::string(A_FOLDER, 27),
                          "File open failed...",
                          MessageButtons::Ok, MessageAnswer::Ok);
        EXPECT_TRUE(doc_->OnOpenDocument(file(name)));
        ui_.verify();
    }
    for (const char* name : {"zeros.lmb", "zeros.bin"}) {
        SCOPED_TRACE(name);
        writeBytes(folder_ / name, std::string(65536, '\0'));
        ui_.expectAnyMessage("File Open Error", MessageButtons::Ok, MessageAnswer::Ok);
        EXPECT_TRUE(doc_->OnOpenDocument(file(name)));
        ui_.verify();
        ASSERT_FALSE(ui_.messages().empty());
        // Only the path prefix is checked; the rest is the reader's own text.
        EXPECT_EQ(ui_.messages().back().rfind(file(name) + ": ", 0), 0u) << ui_.messages().back();
    }
    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(ui_.frameTitle(), file("two.bin"));
}

TEST_F(OpenTest, CommandLineOpenOfAnotherExtensionLoadsNothing) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    // A DAT file has a loader through Open but not from the command line.
    ui_.expectMessage(file("tags.dat") +
                          ": Only BIN, LML and LMB files open from the command line; open this one with Open in "
                          "the File menu.",
                      "File Open Error", MessageButtons::Ok, MessageAnswer::Ok);
    EXPECT_TRUE(doc_->OnOpenDocument(file("tags.dat")));
    EXPECT_EQ(doc_->scanSetCount(), 2);
    // Nothing of the DAT is read, so it brings no point tag either.
    EXPECT_EQ(doc_->pointTagCount(), 0);
    EXPECT_EQ(ui_.frameTitle(), file("two.bin"));
}

} // namespace
