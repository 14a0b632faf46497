/*
 * Tests the document's Save and Save As commands for the bin, lmb, lml, xml and xyz formats. Each
 * test checks the written file by reading it back through a reader or the Open command, checks
 * which questions are asked, and checks what a failed save leaves on disk. SaveTest loads
 * synthetic scan sets into doc_, scripts the Save As dialog's answer and reopens saved files.
 * Every dialog and message is queued on ui_ before the command runs, because the command asks them
 * while it runs. SaveFailure repeats two failure cases for each entry of failedSaves: a full tmpfs
 * and a target name linked to /dev/full.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "app/rv_data_view_doc.h"
#include "app/scan_set_element.h"
#include "core/bin_reader.h"
#include "core/lmb_reader.h"
#include "core/scan_set.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

// Fixture for the save tests, with helpers that build documents and read files back inside the
// per-test folder_.
class SaveTest : public DocumentTest {
protected:
    // Full path as a string, for readers that take a string path rather than a filesystem path.
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

    // The names are sorted so that comparisons with expected lists do not depend on directory
    // iteration order.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Sets of a far, tilted sphere cap with noise, so coordinates have many digits.
    void loadScans(int sets, int surfaces = 1) {
        // Each set gets its own seed, 7 + i, so no two sets share their noise; the document's list
        // takes the released pointer.
        for (int i = 0; i < sets; ++i) {
            testing_support::ScanOptions options;
            options.pose = testing_support::farTiltedPose();
            options.surfaceCount = surfaces;
            options.lineSpacing = 3000.0;
            options.pointSpacing = 3000.0;
            options.noiseSigma = 3.0;
            options.seed = 7 + i;
            doc_->scanSets().push_back(testing_support::scanSphereCap({}, options).release());
        }
    }

    // The Save As dialog's answer; the questions that follow are the caller's to expect.
    void chooseSaveAs(const std::string& name) { ui_.expectSaveFile("", folder_ / name); }
    void saveAs(const std::string& name) {
        chooseSaveAs(name);
        doc_->OnFileSaveAs();
    }

    // Walks the std::list to the given index, so set must be below scanSetCount(); the points of
    // all the set's surfaces come back in one vector.
    std::vector<MathVector> pointsOf(int set) const {
        auto at = doc_->scanSets().begin();
        std::advance(at, set);
        return testing_support::collectPoints(**at);
    }

    // Reads a file back through the Open command into a fresh list (the document's sets are replaced).
    void reopen(const std::string& name) {
        ui_.expectOpenFiles("Select Scan Data File(s)...", {folder_ / name});
        // Answering Yes lets Open drop the sets already loaded, so scanSetCount() afterwards
        // counts only what the file held.
        ui_.expectMessage("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes);
        doc_->OnFileOpen();
    }
};

// Save without a dialog writes output.xml in the working directory and reports the plain name.
TEST_F(SaveTest, SaveWritesEveryScanSetToOutputXmlAndOpenReadsThemAll) {
    loadScans(3);
    const std::vector<std::vector<MathVector>> saved{pointsOf(0), pointsOf(1), pointsOf(2)};
    ui_.expectMessage("Scan data saved as \"output.xml\"", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileSave();

    const std::string text = readBytes(folder_ / "output.xml");
    std::size_t elements = 0;
    // Counts element openings; the trailing space matches only a tag with attributes, and
    // restarting at at + 1 avoids finding the same opening twice.
    for (auto at = text.find("<ScanSet "); at != std::string::npos; at = text.find("<ScanSet ", at + 1))
        ++elements;
    EXPECT_EQ(elements, 3u);

    reopen("output.xml");
    ASSERT_EQ(doc_->scanSetCount(), 3);
    for (int set = 0; set < 3; ++set)
        EXPECT_EQ(pointsOf(set), saved[set]) << set; // shortest round-trip digits
}

// With nothing queued on ui_, neither command may ask anything when the document holds no sets.
TEST_F(SaveTest, SaveWithoutScanSetsDoesNothing) {
    doc_->OnFileSave();
    doc_->OnFileSaveAs(); // no dialog either
    EXPECT_FALSE(std::filesystem::exists(folder_ / "output.xml"));
}

// Two sets of two surfaces come back as four sets, one per surface, so the first two read sets
// hold the document's set 0.
TEST_F(SaveTest, BinHoldsWholeMicrometresOneSetPerSection) {
    loadScans(2, 2);
    const auto points = pointsOf(0);
    chooseSaveAs("all.BIN");
    ui_.expectMessage("Save all ScanSets into one binary file?", "Orbisk", MessageButtons::YesNo,
                      MessageAnswer::Yes);
    doc_->OnFileSaveAs();

    std::list<_ScanSet<double>*> read;
    _TransBinType3Reader<double>().read(file("all.BIN"), read);
    EXPECT_EQ(read.size(), 4u); // one per surface of each set
    std::vector<MathVector> back;
    for (int i = 0; i < 2; ++i)
        for (const MathVector& p : testing_support::collectPoints(**std::next(read.begin(), i)))
            back.push_back(p);
    // The reader fills the list with raw pointers, and the test deletes them.
    for (_ScanSet<double>* set : read)
        delete set;
    ASSERT_EQ(back.size(), points.size());
    // std::trunc rounds toward zero, so 1234.7 is written as 1234 and -2.5 as -2.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i],
                  MathVector(std::trunc(points[i].x), std::trunc(points[i].y), std::trunc(points[i].z)));
}

// With a single set, only the file dialog is queued, because no "all ScanSets" question is asked.
TEST_F(SaveTest, OneSetIsWrittenWithoutAsking) {
    loadScans(1);
    saveAs("one.bin");
    std::list<_ScanSet<double>*> read;
    _TransBinType3Reader<double>().read(file("one.bin"), read);
    EXPECT_EQ(read.size(), 1u);
    for (_ScanSet<double>* set : read)
        delete set;
}

// Answering No writes only the first of the three sets.
TEST_F(SaveTest, LmbAnsweredNoHoldsTheFirstSetInFloatMillimetres) {
    loadScans(3);
    const auto points = pointsOf(0);
    chooseSaveAs("first.lmb");
    ui_.expectMessage("Save all ScanSets into one LMB file?", "Orbisk", MessageButtons::YesNo,
                      MessageAnswer::No);
    doc_->OnFileSaveAs();

    reopen("first.lmb");
    ASSERT_EQ(doc_->scanSetCount(), 1);
    const auto back = pointsOf(0);
    ASSERT_EQ(back.size(), points.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_LE((back[i] - points[i]).length(), 0.2) << i; // a float of about 1000 mm
}

// Answering Yes writes both sets, and Open returns them as one set whose four surfaces hold set
// 0's points followed by set 1's.
TEST_F(SaveTest, LmlThroughOpenGivesOneSetForAllPasses) {
    loadScans(2, 2);
    const auto first = pointsOf(0), second = pointsOf(1);
    chooseSaveAs("all.lml");
    ui_.expectMessage("Save all ScanSets into one LML file?", "Orbisk", MessageButtons::YesNo,
                      MessageAnswer::Yes);
    doc_->OnFileSaveAs();

    reopen("all.lml");
    ASSERT_EQ(doc_->scanSetCount(), 1);
    EXPECT_EQ(doc_->scanSets().front()->surfaces.size(), 4u);
    auto expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    const auto back = pointsOf(0);
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_LE((back[i] - expected[i]).length(), 0.2) << i;
}

// XML keeps the sets apart and the coordinates exact, so the points are compared without a
// tolerance.
TEST_F(SaveTest, XmlHoldsEverySetAndOpenReadsThemAll) {
    loadScans(2, 2);
    const std::vector<std::vector<MathVector>> saved{pointsOf(0), pointsOf(1)};
    saveAs("sets.xml");
    reopen("sets.xml");
    ASSERT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(pointsOf(0), saved[0]);
    EXPECT_EQ(pointsOf(1), saved[1]);
}

// Both sets are written into one xyz file and read back as a single set, with set 0's points
// first.
TEST_F(SaveTest, XyzHoldsMillimetresThatReadBackToTheSamePoints) {
    loadScans(2);
    auto expected = pointsOf(0);
    const auto second = pointsOf(1);
    expected.insert(expected.end(), second.begin(), second.end());
    saveAs("points.xyz");

    reopen("points.xyz");
    ASSERT_EQ(doc_->scanSetCount(), 1);
    const auto back = pointsOf(0);
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_LE((back[i] - expected[i]).length(), 1e-9) << i;
}

TEST_F(SaveTest, XyzLineOfAPointInMillimetres) {
    // Builds by hand a set with one surface, one frame and one line holding a single point, so the
    // expected output is one exact text line.
    auto set = std::make_unique<_ScanSet<double>>();
    auto surface = std::make_unique<_ScanSurface<double>>();
    auto frame = std::make_unique<_ScanFrame<double>>();
    auto* line = new _ScanLine<double>(1);
    line->points[0]->position().setCoordinates(1000, 2000, 3000);
    frame->setScanLine(line);
    surface->addFrame(frame.release());
    surface->complete = 1;
    set->surfaces.push_back(surface.release());
    doc_->scanSets().push_back(set.release());

    saveAs("one.xyz");

    // The point at 1000, 2000, 3000 µm is written as 1, 2 and 3 mm, with the fields separated by
    // ";\t".
    EXPECT_EQ(readBytes(folder_ / "one.xyz"), "1;\t2;\t3;\t0.0;\t0.1;\n");
}

// The extension is checked before the target is opened, so an existing file with an unsupported
// name keeps its bytes.
TEST_F(SaveTest, UnknownExtensionLeavesAnExistingFileAlone) {
    loadScans(1);
    writeBytes(folder_ / "keep.txt", "precious");
    chooseSaveAs("keep.txt");
    ui_.expectMessage("File format not supported.", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileSaveAs();
    EXPECT_EQ(readBytes(folder_ / "keep.txt"), "precious");
}

TEST_F(SaveTest, MissingFolderCannotBeSavedAndSaysWhy) {
    loadScans(1);
    chooseSaveAs("no-such-folder/scan.bin");
    // The message ends with the operating system's text for the missing folder.
    ui_.expectMessage((folder_ / "no-such-folder/scan.bin").string() +
                          " could not be saved: No such file or directory",
                      "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileSaveAs();
    EXPECT_EQ(ui_.progress(), (std::vector<int>{-1, -2}));
}

// Every question is answered before the file is touched: a target that cannot be written is found
// only after the question.
TEST_F(SaveTest, QuestionComesBeforeTheFileIsOpened) {
    loadScans(2);
    // The target is a symlink to /dev/full, which is not a regular file. The test checks that the
    // question is asked before this is detected.
    std::filesystem::create_symlink("/dev/full", folder_ / "scan.bin");
    chooseSaveAs("scan.bin");
    ui_.expectMessage("Save all ScanSets into one binary file?", "Orbisk", MessageButtons::YesNo,
                      MessageAnswer::Yes);
    ui_.expectMessage((folder_ / "scan.bin").string() + " could not be saved: not a regular file", "Orbisk",
                      MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnFileSaveAs();
}

// Saving over a file replaces it whole and keeps its permissions; a link keeps naming the new file.
TEST_F(SaveTest, ReplacingKeepsPermissionsAndLinks) {
    loadScans(1);
    writeBytes(folder_ / "scan.xml", "old");
    std::filesystem::permissions(folder_ / "scan.xml", std::filesystem::perms(0640));
    // The link is relative, so it names scan.xml in the same folder.
    std::filesystem::create_symlink("scan.xml", folder_ / "link.xml");
    saveAs("link.xml");
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.xml"));
    EXPECT_EQ(std::filesystem::status(folder_ / "scan.xml").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(readBytes(folder_ / "scan.xml").substr(0, 9), "<ScanSet ");
    // Besides the target and the link, only the document's log remains in the folder, so no
    // temporary file is left behind.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Orbisk.log", "link.xml", "scan.xml"}));
}

// What a failed save leaves behind: the old file byte for byte, no temporary file, and the reason.
struct FailedSave {
    const char* name;
    const char* file;     // the target in the folder; "output.xml" is Save, anything else Save As
    const char* question; // asked first with two sets, or null
};
// Named by its case in test output.
inline void PrintTo(const FailedSave& c, std::ostream* os) {
    *os << c.name;
}

// Three formats ask the "all ScanSets" question when two sets are loaded; xml, xyz and plain Save
// ask nothing first.
const FailedSave failedSaves[] = {
    {"Bin", "scan.bin", "Save all ScanSets into one binary file?"},
    {"Lmb", "scan.lmb", "Save all ScanSets into one LMB file?"},
    {"Lml", "scan.lml", "Save all ScanSets into one LML file?"},
    {"Xml", "scan.xml", nullptr},
    {"Xyz", "scan.xyz", nullptr},
    {"Save", "output.xml", nullptr},
};

// Parameterized over failedSaves; a mounted tmpfs is recorded in mounted_ so that TearDown can
// remove it.
class SaveFailure : public SaveTest, public testing::WithParamInterface<FailedSave> {
protected:
    void TearDown() override {
        // A lazy unmount detaches the tmpfs before the base class's teardown runs.
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
        SaveTest::TearDown();
    }

    // A tiny tmpfs, filled up to its last block, holding "old" at the target.
    bool mountFullDisk(const std::filesystem::path& at) {
        std::filesystem::create_directory(at);
        // Mounting needs root. If it fails, the test is skipped, and the empty directory created
        // above stays behind.
        if (::geteuid() != 0 || ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0)
            return false;
        mounted_ = at;
        // "old" is written first, so it already holds blocks when the filler uses up the remaining
        // space.
        writeBytes(at / GetParam().file, "old");
        std::ofstream filler(at / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Each block is flushed, so the loop ends as soon as a write to the 64k tmpfs fails.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
        }
        return true;
    }

    void save(const std::filesystem::path& folder, const std::string& reason) {
        const std::filesystem::path target = folder / GetParam().file;
        // Save has no dialog and writes in the working directory, so the working directory is
        // switched to folder. Its message shows the bare name, while Save As shows the full path.
        const bool isSave = std::string(GetParam().file) == "output.xml";
        const std::string shown = isSave ? "output.xml" : target.string();
        if (!isSave)
            ui_.expectSaveFile("", target);
        if (GetParam().question != nullptr)
            ui_.expectMessage(GetParam().question, "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes);
        ui_.expectMessage(shown + " could not be saved: " + reason, "Orbisk", MessageButtons::Ok,
                          MessageAnswer::Ok);
        std::filesystem::current_path(folder);
        if (isSave)
            doc_->OnFileSave();
        else
            doc_->OnFileSaveAs();
        // The working directory is restored so that later steps and the fixture resolve paths
        // against folder_.
        std::filesystem::current_path(folder_);
    }

    std::filesystem::path mounted_;
};

TEST_P(SaveFailure, FullDiskKeepsTheOldFile) {
    const std::filesystem::path disk = folder_ / "disk";
    if (!mountFullDisk(disk))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    loadScans(2);
    save(disk, "No space left on device");
    // The failed save must leave the old contents and no extra file beside the target and the
    // filler.
    EXPECT_EQ(readBytes(disk / GetParam().file), "old");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{GetParam().file, "filler"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_P(SaveFailure, NameLinkedToADeviceIsNotWritten) {
    loadScans(2);
    std::filesystem::create_symlink("/dev/full", folder_ / GetParam().file);
    save(folder_, "not a regular file");
    // The link itself is left untouched and still points at the device.
    EXPECT_EQ(std::filesystem::read_symlink(folder_ / GetParam().file), "/dev/full");
    std::vector<std::string> expected{GetParam().file, "Orbisk.log"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(), expected);
}

// Each instance is named by its FailedSave name, for example
// Formats/SaveFailure.FullDiskKeepsTheOldFile/Bin.
INSTANTIATE_TEST_SUITE_P(Formats, SaveFailure, testing::ValuesIn(failedSaves),
                         [](const testing::TestParamInfo<FailedSave>& info) { return info.param.name; });

// The chosen folder is used even when the working directory is elsewhere.
TEST_F(SaveTest, SaveAsWritesToTheChosenFolder) {
    loadScans(1);
    std::filesystem::create_directory(folder_ / "elsewhere");
    std::filesystem::create_directory(folder_ / "chosen");
    std::filesystem::current_path(folder_ / "elsewhere");
    saveAs("chosen/scan.bin");
    std::filesystem::current_path(folder_);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "chosen" / "scan.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "elsewhere" / "scan.bin"));
}

} // namespace
