// What the Open command says of a file it cannot read whole: one plain sentence of what stopped the
// reading and where, then the error's own text as it stands; and, for a file read in part, how many
// points were kept and where the rest was left.
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scan_set_element.h"
#include "core/bin_writer.h"
#include "core/lmb_writer.h"
#include "core/lml_writer.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

// Named, not anonymous: the test sources of one target are compiled together.
namespace open_reason_test {

constexpr char OPEN_TITLE[] = "Select Scan Data File(s)...";
constexpr char FILE_OPEN_FAILED[] = "File open failed.";

// One surface of `lines` frames, each a line of `points` points 1 mm apart: small files whose byte and
// line positions can be counted by hand.
std::unique_ptr<_ScanSet<double>> grid(int lines, int points) {
    auto set = std::make_unique<_ScanSet<double>>();
    auto* surface = new _ScanSurface<double>(0);
    for (int l = 0; l < lines; ++l) {
        auto* line = new _ScanLine<double>(0);
        for (int p = 0; p < points; ++p)
            line->points.push_back(new _ScanPoint<double>(1000.0 * p, 1000.0 * l, 500.0));
        auto* frame = new _ScanFrame<double>();
        frame->setScanLine(line);
        surface->addFrame(frame);
    }
    surface->complete = 1;
    set->surfaces.push_back(surface);
    return set;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string xmlOf(const _ScanSet<double>& set) {
    std::ostringstream text;
    writeScanSetElement(text, set);
    return text.str();
}

std::string lmlOf(const _ScanSet<double>& set, const std::string& name) {
    _TransLMLWriter<double>().write(name, set);
    return contentOf(name);
}

std::string binOf(const _ScanSet<double>& set, const std::string& name) {
    _TransBinType3Writer<double>().write(name, set);
    return contentOf(name);
}

std::string lmbOf(const _ScanSet<double>& set, const std::string& name) {
    _TransLMBWriter<double>().write(name, set);
    return contentOf(name);
}

// 1-based number of the line on which byte `at` of `text` stands.
std::size_t lineAt(const std::string& text, std::size_t at) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line += text[i] == '\n';
    return line;
}

// The 12-byte LMB header: pass count, scale, 2.
std::string lmbHeader(std::int32_t passes, float scale) {
    std::string bytes(12, '\0');
    std::memcpy(bytes.data(), &passes, 4);
    std::memcpy(bytes.data() + 4, &scale, 4);
    bytes[8] = 2;
    return bytes;
}

class OpenReasonTest : public DocumentTest {
protected:
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

    // Opens one file through the Open command and returns the box it showed under `title`.
    std::string openShowing(const std::string& name, const std::string& title) {
        ui_.expectOpenFiles(OPEN_TITLE, {folder_ / name});
        if (name.find(".img") != std::string::npos)
            ui_.expectEdit("Processing Box Settings", {"Top", "150", "Left", "280", "Bottom", "350", "Right", "600"},
                           std::nullopt);
        ui_.expectAnyMessage(title, MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
        return ui_.messages().empty() ? std::string() : ui_.messages().back();
    }
};

// ---- files that fail ------------------------------------------------------------------------------

struct Hostile {
    const char* name;     // the file, named by its kind
    std::string bytes;    // what it holds
    std::string sentence; // the plain sentence shown first
    std::string then;     // the text that follows it: the error's own, or "File open failed."
};

inline void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Hostile> hostileFiles(const std::string& folder) {
    using std::nan;
    const auto path = [&](const char* name) { return folder + "/" + name; };
    const std::string pointBad = EScanPointBadRead().what();
    const std::string sectionBad = ETransReadScanSectionFailed().what();
    const std::string headerBad = ETransReadHeaderFailed().what();
    const std::string noMeasurement = " holds a number that is not finite or too large to be a measurement.";

    auto nanSet = grid(1, 2);
    nanSet->surfaces[0]->frames[0]->getScanLine()->points[1]->position().setCoordinates(std::nan(""), 0, 500);
    const std::string nanXml = xmlOf(*nanSet);
    // The point is refused once its GeoPoint element has been read through.
    const std::size_t afterNan = nanXml.find("/>", nanXml.rfind("<GeoPoint")) + 2;
    const std::string goodXml = xmlOf(*grid(2, 3));
    const std::string cutXml = goodXml.substr(0, goodXml.size() / 2);

    const std::string bin = binOf(*grid(2, 3), path("grid.bin"));
    const std::string cutBin = bin.substr(0, bin.size() - 10); // inside the second line's records
    const std::string lmb = lmbOf(*grid(2, 3), path("grid.lmb"));
    const std::string lml = lmlOf(*grid(2, 3), path("grid.lml"));
    // The last point line without its last number.
    const std::string cutLml = lml.substr(0, lml.rfind('\t'));
    std::string nanLml = lml;
    const std::size_t secondPoint = nanLml.find("\n1\t0\t") + 1; // x of the second point of the first frame
    nanLml.replace(secondPoint, 1, "nan");
    std::string longLml = lml;
    longLml.replace(longLml.find("ScanPass1"), 9, std::string(300, 'P'));

    return {
        {"nan.xyz", "1;2;3;0;0;\n4;nan;6;0;0;\n", "Line 2" + noMeasurement, pointBad},
        {"nan.asc", "title\n1,2,3\n4,5,inf\n", "Line 3" + noMeasurement, pointBad},
        {"nan.dat", "1 2 3 0 0 0 0 0 1\n4 5 6 0 0 0 nan 0 1\n", "Record 2" + noMeasurement, pointBad},
        {"nan.xml", nanXml,
         "ScanSet element 1, from byte 0, cannot be read at byte " + std::to_string(afterNan) +
             ": a ScanPoint element is damaged or holds a coordinate that is not a finite number.",
         pointBad},
        {"cut.xml", cutXml,
         "ScanSet element 1, from byte 0, cannot be read at byte " + std::to_string(cutXml.size()) +
             ": the file ends there.",
         ""},
        {"second.xml", goodXml + cutXml,
         "ScanSet element 2, from byte " + std::to_string(goodXml.size()) + ", cannot be read at byte " +
             std::to_string(goodXml.size() + cutXml.size()) + ": the file ends there.",
         ""},
        {"zeros.xml", std::string(65536, '\0'),
         "ScanSet element 1, from byte 0, cannot be read at byte 0: its ScanSet start tag is missing or damaged.",
         EScanSetBadRead().what()},
        // The counts are weighed against the bytes left before any line is read.
        {"cut.bin", cutBin,
         "The header of section 1 (its header at byte 256) announces 2 lines of 3 points, more than the " +
             std::to_string(cutBin.size() - 256 - 84) + " bytes after it hold.",
         sectionBad},
        // Section 1 has no lines and is passed over; the file ends inside the header of section 2.
        {"zeros.bin", std::string(256 + 84 + 16, '\0'),
         "The file ends inside the header of section 2 (its header at byte 340), at byte 356.", sectionBad},
        {"short.bin", std::string(100, '\0'), "The file holds 100 bytes, fewer than the 256 of a BIN file header.",
         headerBad},
        {"cut.lmb", lmb.substr(0, lmb.size() - 5),
         "The file ends inside pass 1, at byte " + std::to_string(lmb.size() - 5) + ".", sectionBad},
        {"scale.lmb", lmbHeader(1, std::numeric_limits<float>::infinity()) + lmb.substr(12),
         "The scale in the file header (bytes 4 to 7) is not a finite number.", FILE_OPEN_FAILED},
        {"short.lmb", lmb.substr(0, 5), "The file holds 5 bytes, fewer than the 12 of an LMB file header.",
         FILE_OPEN_FAILED},
        {"cut.lml", cutLml, "The file ends inside pass 1, at line " + std::to_string(lineAt(cutLml, cutLml.size())) + ".",
         sectionBad},
        {"nan.lml", nanLml,
         "Line " + std::to_string(lineAt(nanLml, secondPoint)) +
             " (in pass 1) holds a field that is not the number expected there, or not a finite one.",
         sectionBad},
        {"long.lml", longLml,
         "Line 2 (in pass 1) holds a field longer than 256 characters, which no LML field is.", sectionBad},
        {"zeros.lml", std::string(65536, '\0'),
         "Line 1 (in the file header) holds a field longer than 256 characters, which no LML field is.",
         sectionBad},
        {"zeros.tfm", std::string(65536, '\0'), "Number 1 of the twelve is not a number.", headerBad},
        {"long.tfm", "1 0 0 " + std::string(2000, '7') + "\n0 1 0 0\n0 0 1 0\n", "Number 4 of the twelve is not a number.",
         headerBad},
        {"nan.tfm", "1 0 0 0\n0 nan 0 0\n0 0 1 0\n", "Number 6 of the twelve" + noMeasurement, headerBad},
        {"far.tfm", "1 0 0 1e307\n0 1 0 0\n0 0 1 0\n", "A translation is too large to be a measurement in micrometres.",
         headerBad},
        {"empty.img", "",
         "The file holds 0 bytes: the box's pixel at row 150, column 280 (byte 153880) is missing.", sectionBad},
        // Row 350 holds columns 0 to 599 of the 768: the box's right column, 600, is missing.
        {"short.img", std::string(350 * 1024 + 600, '\x10'),
         "The file holds 359000 bytes: the box's pixel at row 350, column 600 (byte 359000) is missing.", sectionBad},
    };
}

TEST_F(OpenReasonTest, FailedOpenSaysWhatAndWhereFirst) {
    for (const Hostile& c : hostileFiles(folder_.string())) {
        SCOPED_TRACE(c.name);
        writeBytes(folder_ / c.name, c.bytes);
        const std::string shown = openShowing(c.name, "File Open Error");
        const std::string head = file(c.name) + ": " + c.sentence + "\n";
        EXPECT_EQ(shown.substr(0, head.size()), head);
        if (!c.then.empty()) {
            EXPECT_EQ(shown.substr(std::min(head.size(), shown.size())), c.then);
        }
        EXPECT_EQ(doc_->scanSetCount(), 0);
    }
}

// ---- files read in part -----------------------------------------------------------------------------

TEST_F(OpenReasonTest, PartialReadSaysHowManyPointsAndWhereItStopped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t points;
        std::string said; // the box after the path; none when empty
    };
    const Case cases[] = {
        {"stops.dat", "1 2 3 0 0 0 0 0 1\n4 5 6 0 0 0 0 0 1\n7 8 x 0 0 0 0 0 1\n", 2,
         "Read 2 points; reading stopped at record 3, which is not nine numbers."},
        {"ends.dat", "1 2 3 0 0 0 0 0 1\n4 5 6 0 0\n", 1,
         "Read 1 point; the file ends inside record 2, after 5 numbers of its nine."},
        {"whole.dat", "1 2 3 0 0 0 0 0 1\n\n  \n", 1, ""},
        {"one.xyz", "1;2;3;0;0;\ngarbage\n4;5;6;0;0;\n", 2,
         "Read 2 points; passed over 1 line that is neither a point nor a marker, line 2."},
        {"two.xyz", "L 1\n1;2;3;0;0;\n\x01\x02\n4;5;6;0;0;\n#\n\n", 2,
         "Read 2 points; passed over 2 lines that are neither points nor markers, the first at line 3."},
        {"whole.xyz", "1;2;3;0;0;\r\n\r\n", 1, ""},
        {"tail.asc", "title\n1,2,3\n2,3,4\n3,4,5\n\x1a\n", 3,
         "Read 3 points; passed over 1 line that is not a point, line 5."},
        {"whole.asc", "not, a, point: the title\n1,2,3\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder_ / c.name, c.bytes);
        ui_.expectOpenFiles(OPEN_TITLE, {folder_ / c.name});
        if (!c.said.empty())
            ui_.expectMessage(file(c.name) + ": " + c.said, "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
        doc_->OnFileOpen();
        ui_.verify();
        ASSERT_EQ(doc_->scanSetCount(), 1);
        EXPECT_EQ(testing_support::collectPoints(*doc_->scanSets().front()).size(), c.points);
        doc_->deleteAllScanSets();
        doc_->pointTags().clear();
    }
}

} // namespace open_reason_test
