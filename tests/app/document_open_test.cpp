#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/rv_data_view_doc.h"
#include "core/bin_writer.h"
#include "core/lmb_writer.h"
#include "core/lml_writer.h"
#include "core/scan_set.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

constexpr char OPEN_TITLE[] = "Select Scan Data File(s)...";

// A small synthetic scan of `surfaces` passes.
std::unique_ptr<_ScanSet<double>> smallScan(int surfaces) {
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
        std::vector<std::filesystem::path> answer(paths.begin(), paths.end());
        ui_.expectOpenFiles(OPEN_TITLE, answer);
    }

    std::size_t pointCount() const {
        std::size_t n = 0;
        for (const _ScanSet<double>* set : doc_->scanSets())
            n += testing_support::collectPoints(*set).size();
        return n;
    }

    void writeBin(const std::string& name, int surfaces) {
        _TransBinType3Writer<double>().write(file(name), *smallScan(surfaces));
    }
};

TEST_F(OpenTest, CancelledDialogChangesNothingAndShowsNoProgress) {
    ui_.expectOpenFiles(OPEN_TITLE, {});
    doc_->OnFileOpen();
    EXPECT_TRUE(ui_.progress().empty());
    EXPECT_EQ(doc_->scanSetCount(), 0);
}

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
    ASSERT_EQ(entries.size(), 4u); // the start entry first
    EXPECT_EQ(entries[1], "Loading scan data from " + file("two.bin") + "\r\n");
    EXPECT_EQ(entries[3], "Loading scan data from " + file("tags.dat") + "\r\n");
    EXPECT_EQ(ui_.frameTitle(), file("tags.dat"));
    EXPECT_EQ(doc_->openDialog().initialName, file("tags.dat"));
    EXPECT_EQ(ui_.progress().front(), -1);
    EXPECT_EQ(ui_.progress().back(), -2);
}

TEST_F(OpenTest, DisposeAndClearQuestionsDecideWhatStays) {
    struct Case {
        MessageAnswer dispose, clear;
        int sets, tags;
    };
    const Case cases[] = {{MessageAnswer::No, MessageAnswer::No, 3, 3},
                          {MessageAnswer::Yes, MessageAnswer::Yes, 2, 2}};
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    writeBytes(folder_ / "more.dat", "4 5 6 0 0 0 0 0 1\n");
    for (const Case& c : cases) {
        open({file("tags.dat")});
        doc_->OnFileOpen();
        open({file("more.dat")});
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, c.dispose);
        ui_.expectMessage("Clear point tags?", "Point Tag", MessageButtons::YesNo, c.clear);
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
        doc_->deleteAllScanSets();
        doc_->pointTags().clear();
    }
}

// The second file cannot be opened: every set is deleted, the box comes once, the third still loads.
TEST_F(OpenTest, FailingFileInTheMiddleDeletesTheSetsBeforeIt) {
    writeBin("first.bin", 1);
    writeBin("third.bin", 2);
    open({file("first.bin"), file("missing.lmb"), file("third.bin")});
    ui_.expectMessage("File open failed.", "File Open Error", MessageButtons::Ok, MessageAnswer::Ok);

    doc_->OnFileOpen();

    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(logEntries().size(), 4u);
}

TEST_F(OpenTest, EveryLoaderReportsAMissingFile) {
    for (const char* name :
         {"gone.raw", "gone.xml", "gone.dat", "gone.img", "gone.xyz", "gone.asc", "gone.lml", "gone.tfm"}) {
        SCOPED_TRACE(name);
        open({file(name)});
        ui_.expectMessage("File open failed.", "File Open Error", MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
    }
}

TEST_F(OpenTest, OtherLoadErrorsShowTheirTextAndDeleteTheSets) {
    writeBin("first.bin", 1);
    writeBytes(folder_ / "bad.xml", "<ScanSurface Frames=\"0\">\n");
    open({file("first.bin"), file("bad.xml")});
    ui_.expectMessage(EScanSetBadRead(NO_WHAT).what(), "File Open Error", MessageButtons::Ok,
                      MessageAnswer::Ok);

    doc_->OnFileOpen();

    EXPECT_EQ(doc_->scanSetCount(), 0);
}

TEST_F(OpenTest, LoaderIsChosenByTheFirstExtensionAnywhereInThePath) {
    writeBin("scan.Bin.xyz", 1); // a BIN file, whatever follows
    writeBytes(folder_ / "notes.txt", "1;2;3;4;5;\n");
    open({file("scan.Bin.xyz"), file("notes.txt")});

    doc_->OnFileOpen();

    EXPECT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(logEntries().size(), 3u); // the skipped path is logged too
}

TEST_F(OpenTest, LmlGivesOneSetForAllPassesThroughOpen) {
    _TransLMLWriter<double>().write(file("passes.lml"), *smallScan(3));
    open({file("passes.lml")});
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(doc_->scanSets().front()->surfaces.size(), 3u);
}

TEST_F(OpenTest, TfmMovesTheLoadedPointsAndAddsNoSet) {
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    writeBytes(folder_ / "shift.tfm", "1 0 0 1\n0 1 0 2\n0 0 1 3\n");
    open({file("tags.dat"), file("shift.tfm")});
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{1001, 2002, 3003}}));
    EXPECT_EQ(doc_->transform().getTranslation(), MathVector(1000, 2000, 3000));
}

TEST_F(OpenTest, ShortTfmShowsItsErrorAndKeepsTheSets) {
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    writeBytes(folder_ / "short.tfm", "1 0 0 1\n");
    open({file("tags.dat"), file("short.tfm")});
    ui_.expectMessage(ETransReadHeaderFailed().what(), "File Open Error", MessageButtons::Ok,
                      MessageAnswer::Ok);
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{1, 2, 3}}));
}

TEST_F(OpenTest, RawBoxIsAskedOnTheWay) {
    writeBytes(folder_ / "scan.raw", std::string(648 * 494, '\x05'));
    open({file("scan.raw")});
    ui_.expectEdit("Processing Box Settings", {"Top", "10", "Left", "10", "Bottom", "481", "Right", "647"},
                   std::vector<std::string>{"0", "0", "1", "1"});
    doc_->OnFileOpen();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()),
              (std::vector<MathVector>{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}}));
}

// ---- command-line open ----------------------------------------------------------------------------

TEST_F(OpenTest, CommandLineOpenAppendsOneSetPerSectionOrPass) {
    writeBin("two.bin", 2);
    _TransLMLWriter<double>().write(file("three.lml"), *smallScan(3));
    _TransLMBWriter<double>().write(file("one.lmb"), *smallScan(1));

    EXPECT_TRUE(doc_->OnOpenDocument(file("two.bin")));
    EXPECT_TRUE(doc_->OnOpenDocument(file("three.lml")));
    EXPECT_TRUE(doc_->OnOpenDocument(file("one.lmb")));

    EXPECT_EQ(doc_->scanSetCount(), 6);
    EXPECT_EQ(lastLogEntry(), "Loading scan data from " + file("one.lmb") + "\r\n");
    EXPECT_EQ(doc_->openDialog().initialName, file("one.lmb"));
    EXPECT_TRUE(ui_.progress().empty());
}

TEST_F(OpenTest, CommandLineOpenOfAMissingFileHasItsOwnBox) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    ui_.expectMessage("Cannot open data file: \"" + file("missing.bin") + "\".", "File open failed...",
                      MessageButtons::Ok, MessageAnswer::Ok);
    EXPECT_TRUE(doc_->OnOpenDocument(file("missing.bin")));
    EXPECT_EQ(doc_->scanSetCount(), 0);
}

TEST_F(OpenTest, CommandLineOpenOfADamagedFileShowsItsError) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    writeBytes(folder_ / "bad.bin", "not a BIN file");
    ui_.expectMessage(ETransReadHeaderFailed().what(), "File Open Error", MessageButtons::Ok,
                      MessageAnswer::Ok);
    doc_->OnOpenDocument(file("bad.bin"));
    EXPECT_EQ(doc_->scanSetCount(), 0);
}

TEST_F(OpenTest, CommandLineOpenOfAnotherExtensionLoadsNothing) {
    writeBin("two.bin", 2);
    doc_->OnOpenDocument(file("two.bin"));
    writeBytes(folder_ / "tags.dat", "1 2 3 0 0 0 0 0 1\n");
    EXPECT_TRUE(doc_->OnOpenDocument(file("tags.dat")));
    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(doc_->pointTagCount(), 0);
}

} // namespace
