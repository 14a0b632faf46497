/*
 * Checks the text form of a scan surface: writing with operator<< must give an exact XML-like
 * text, reading with operator>> must restore every value, and damaged text must raise an error
 * from the ERVException tree while keeping the frames read so far. Helpers build a small two-frame
 * surface, write a surface to a string and parse a string into a surface the test already holds,
 * so its state can be checked after a throw. FormatLevel changes the extractor format held by the
 * RVPersist instance for one scope. Parameterised cases each edit one substring of the readable
 * text and check the error class, the frames kept and the complete flag; the damage tests feed
 * every truncation and thousands of one-byte corruptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "errors/rv_exception.h"
#include "core/scan_text.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmutil/rv_persist.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

// The level of written text for one test; the default is restored afterwards.
class FormatLevel {
public:
    // The current level is saved before the new one is set, so the destructor restores it when the
    // scope ends, including when an ASSERT returns early from the test.
    explicit FormatLevel(int level) : saved_(RVPersist::instance().getExtractorFormat()) {
        RVPersist::instance().setExtractorFormat(level);
    }
    ~FormatLevel() { RVPersist::instance().setExtractorFormat(saved_); }

private:
    int saved_;
};

// One frame with a line of one point, one frame without a line and with a state that has no name.
std::unique_ptr<_ScanSurface<double>> smallSurface() {
    auto surface = std::make_unique<_ScanSurface<double>>();
    // The first frame keeps the default identity transform, which the expected text writes as the
    // identity MathMatrix with a zero MathVector.
    auto* withLine = new _ScanFrame<double>();
    withLine->index = 4;
    withLine->state = FULL;
    withLine->setScanLine(new _ScanLine<double>(1));
    // Written back as X="1.5" Y="2" Z="-3", so whole values carry no decimal point.
    withLine->getScanLine()->points[0]->position().setCoordinates(1.5, 2, -3);
    surface->addFrame(withLine);
    auto* withoutLine = new _ScanFrame<double>();
    // The second frame keeps the default index, written as Index="0", and state 7, which the text
    // writes as an empty State attribute.
    withoutLine->state = 7;
    surface->addFrame(withoutLine);
    // No attribute carries this flag; the read-error cases show that reading sets it to 1 only
    // once every announced frame and the closing tag have been read.
    surface->complete = 1;
    return surface;
}

// A frame without a line is written with no MathMatrix, and every point, line, frame and surface
// ends with its own ExtensionList block, empty here.
const char* const smallText = R"(<ScanSurface Frames="2">
<ScanFrame Index="4" Line="True" State="FULL">
<MathMatrix>
<Row0 e00="1" e01="0" e02="0"/>
<Row1 e10="0" e11="1" e12="0"/>
<Row2 e20="0" e21="0" e22="1"/>
<MathVector X="0" Y="0" Z="0"/>
</MathMatrix>
<ScanLine Points="1">
<ScanPoint>
<GeoPoint X="1.5" Y="2" Z="-3"/>
<ExtensionList>
</ExtensionList>
</ScanPoint>
<ExtensionList>
</ExtensionList>
<IsRectified value="0"/>
</ScanLine>
<ExtensionList>
</ExtensionList>
</ScanFrame>
<ScanFrame Index="0" Line="False" State="">
<ExtensionList>
</ExtensionList>
</ScanFrame>
<ExtensionList>
</ExtensionList>
</ScanSurface>
)";

// smallText with the frame of unnamed state made readable.
std::string readableText() {
    std::string text = smallText;
    // 8 is the length of State="", the only empty state in the text; ERROR is a name the reader
    // accepts, so the whole text then reads without error.
    text.replace(text.find("State=\"\""), 8, "State=\"ERROR\"");
    return text;
}

std::string written(const _ScanSurface<double>& surface) {
    std::ostringstream out;
    out << surface;
    return out.str();
}

// The surface is passed in, so a test can look at what it holds after the reader throws.
void readInto(_ScanSurface<double>& surface, const std::string& text) {
    std::istringstream in(text);
    in >> surface;
}

// Gives each level of the surface a non-empty extension list, so the round trip compares real
// contents and not only empty lists.
ScanPointExtData<double>* extData(double value) {
    auto* item = ScanPointExtData<double>::create();
    item->setData(value);
    return item;
}

TEST(ScanText, WritesTheElementsInTheirOrder) {
    // The comparison is character for character, line breaks and the final newline included.
    EXPECT_EQ(written(*smallSurface()), smallText);
}

TEST(ScanText, FormatLevelZeroWritesNoIndexAndReadsIndexZero) {
    std::string text;
    {
        // The inner scope restores the default level before reading, so only the writing uses
        // level 0.
        FormatLevel level(0);
        text = written(*smallSurface());
    }
    EXPECT_EQ(text.find("Index"), std::string::npos);
    // The unnamed state is renamed because an empty State fails to read (see the UnnamedState
    // case); the missing Index then reads as 0 instead of the frame's 4.
    text.replace(text.find("State=\"\""), 8, "State=\"EMPTY\"");
    _ScanSurface<double> surface;
    readInto(surface, text);
    ASSERT_EQ(surface.size(), 2);
    EXPECT_EQ(surface.frames[0]->index, 0);
}

TEST(ScanText, RoundTripGivesBackEveryValue) {
    testing_support::ScanOptions options;
    options.pose = testing_support::farTiltedPose();
    options.noiseSigma = 3.0;
    options.lineSpacing = 3000.0;
    options.pointSpacing = 1500.0;
    const auto set = testing_support::scanSphereCap(testing_support::SphereCap{}, options);
    _ScanSurface<double>& source = *set->surfaces[0];
    // Each change below moves a value away from its default at a different level, so a value the
    // reader drops or mixes up between levels shows as a mismatch.
    source.addItem(extData(1.0));
    source.frames[1]->state = POSITIONED;
    source.frames[1]->index = -2;
    source.frames[1]->transform = options.pose;
    source.frames[1]->addItem(extData(2.0));
    source.frames[1]->getScanLine()->IsRectified = true;
    source.frames[1]->getScanLine()->addItem(extData(3.0));
    // Gives the point a list to add an item to; the other points keep none.
    source.frames[1]->getScanLine()->points[0]->ensureExtensionList(nullptr);
    source.frames[1]->getScanLine()->points[0]->addItem(extData(4.0));
    // The third frame loses its line, so the round trip also covers a frame written without a line
    // and without a matrix.
    source.frames[2]->setScanLine(nullptr);

    // The target already holds two frames; the size check then shows that reading replaces the
    // surface's contents, since the source has more than two frames.
    std::unique_ptr<_ScanSurface<double>> target = smallSurface();
    readInto(*target, written(source));

    EXPECT_EQ(target->complete, 1);
    EXPECT_EQ(target->extensionList(), source.extensionList());
    ASSERT_EQ(target->size(), source.size());
    for (int k = 0; k < source.size(); ++k) {
        const _ScanFrame<double>& a = *source.frames[k];
        const _ScanFrame<double>& b = *target->frames[k];
        EXPECT_EQ(b.index, a.index) << k;
        EXPECT_EQ(b.state, a.state) << k;
        EXPECT_EQ(b.extensionList(), a.extensionList()) << k;
        ASSERT_EQ(b.hasScanLine(), a.hasScanLine()) << k;
        // A frame without a line has no matrix in the text, so only its index, state and list are
        // compared.
        if (!a.hasScanLine())
            continue;
        // Matrices are written with 16 significant digits.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(b.transform[r][c], a.transform[r][c],
                            1e-15 * std::max(1.0, std::abs(a.transform[r][c])))
                    << k;
        const _ScanLine<double>& la = *a.getScanLine();
        const _ScanLine<double>& lb = *b.getScanLine();
        EXPECT_EQ(lb.IsRectified, la.IsRectified) << k;
        EXPECT_EQ(lb.extensionList(), la.extensionList()) << k;
        ASSERT_EQ(lb.points.size(), la.points.size()) << k;
        for (std::size_t i = 0; i < la.points.size(); ++i) {
            // Coordinates are compared exactly, so they must be written with enough digits to give
            // back the same double.
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_EQ(lb.points[i]->getPoint()[axis], la.points[i]->getPoint()[axis]) << k << " " << i;
            // A point written without a list comes back with an empty one.
            ASSERT_NE(lb.points[i]->extensionList(), nullptr);
            // Stands in as the expected list for source points that had none.
            const ExtensionList none;
            const ExtensionList& expected =
                la.points[i]->extensionList() ? *la.points[i]->extensionList() : none;
            EXPECT_EQ(*lb.points[i]->extensionList(), expected);
        }
    }
}

// Groups thousands with a comma, as some user locales do.
struct GroupingPunct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // Groups of three digits, so a locale-aware writer would produce 12,345 and 1,234,567.5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ScanText, NumbersIgnoreTheStreamsLocale) {
    std::unique_ptr<_ScanSurface<double>> surface = smallSurface();
    surface->frames[0]->index = 12345;
    surface->frames[0]->getScanLine()->points[0]->position().setCoordinates(1234567.5, 0, 0);
    std::ostringstream out;
    // The stream's locale is changed, not the global one, so the check is on the writer's own
    // formatting.
    out.imbue(std::locale(std::locale::classic(), new GroupingPunct));
    out << *surface;
    EXPECT_NE(out.str().find("Index=\"12345\""), std::string::npos);
    EXPECT_NE(out.str().find("X=\"1234567.5\""), std::string::npos);
}

TEST(ScanText, FrameIndexIsASignedInteger) {
    std::string text = readableText();
    // 9 is the length of Index="4"; the new value is the lowest 32-bit int.
    text.replace(text.find("Index=\"4\""), 9, "Index=\"-2147483648\"");
    _ScanSurface<double> surface;
    readInto(surface, text);
    // Written as a subtraction because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(surface.frames[0]->index, -2147483647 - 1);
}

struct BadText {
    const char* name;
    const char* from; // first occurrence in the readable text is replaced
    const char* to;
    const char* error; // class of the error raised
    // Frames the surface holds after the throw; complete is the flag left on it.
    int framesKept;
    int complete;
};

class ScanTextReadError : public testing::TestWithParam<BadText> {};

TEST_P(ScanTextReadError, RaisesTheElementsErrorAndKeepsWhatWasRead) {
    const BadText& c = GetParam();
    std::string text = readableText();
    const std::size_t at = text.find(c.from);
    // Without this guard a typo in a case would make replace throw std::out_of_range instead of
    // failing clearly.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    _ScanSurface<double> surface;
    try {
        readInto(surface, text);
        ADD_FAILURE() << "no error";
    } catch (const ERVException& e) {
        // Only the end of what() is checked: the error's class name, then NO_WHAT, each followed
        // by a newline and a tab.
        const std::string tail = std::string("class ZELM::") + c.error + "\n\t" + NO_WHAT + "\n\t";
        const std::string what = e.what();
        // std::min keeps substr in range when the message is shorter than the tail, so the whole
        // message is then compared and fails.
        EXPECT_EQ(what.substr(what.size() - std::min(what.size(), tail.size())), tail);
    }
    // Checked whether or not the read threw, so a missing error also reports the frames it left.
    EXPECT_EQ(surface.size(), c.framesKept);
    EXPECT_EQ(surface.complete, c.complete);
}

// Frame counts show where reading stopped: a huge Frames or Points value fails on the first
// missing element after reading the present ones, and 2147483648 is one past the largest 32-bit
// int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTextReadError,
    testing::Values(
        BadText{"SurfaceTag", "<ScanSurface ", "<ScanSurfac ", "ERVIOBadHeader", 0, 0},
        BadText{"SurfaceEnd", "</ScanSurface>", "</ScanSurfaceX>", "EScanSurfaceBadRead", 2, 1},
        BadText{"MoreFramesAnnounced", "Frames=\"2\"", "Frames=\"3\"", "EScanFrameBadRead", 2, 0},
        BadText{"HugeFrameCount", "Frames=\"2\"", "Frames=\"4294967295\"", "EScanFrameBadRead", 2, 0},
        BadText{"FewerFramesAnnounced", "Frames=\"2\"", "Frames=\"1\"", "EScanContainerBadRead", 1, 0},
        BadText{"LowerCaseLine", "Line=\"True\"", "Line=\"true\"", "EScanFrameBadRead", 0, 0},
        BadText{"UnnamedState", "State=\"ERROR\"", "State=\"\"", "EScanFrameBadRead", 1, 0},
        BadText{"IndexTooLarge", "Index=\"4\"", "Index=\"2147483648\"", "EScanFrameBadRead", 0, 0},
        BadText{"IndexNotWhole", "Index=\"4\"", "Index=\"4.5\"", "EScanFrameBadRead", 0, 0},
        BadText{"FrameEnd", "</ScanFrame>", "</ScanFrameX>", "EScanFrameBadRead", 0, 0},
        BadText{"MatrixTag", "<MathMatrix>", "<MathMatrx>", "ERVIOBadHeader", 0, 0},
        BadText{"HugePointCount", "Points=\"1\"", "Points=\"4000000000\"", "EScanPointBadRead", 0, 0},
        BadText{"FewerPointsAnnounced", "Points=\"1\"", "Points=\"0\"", "EScanContainerBadRead", 0, 0},
        BadText{"PointEnd", "</ScanPoint>", "</ScanPointX>", "EScanPointBadRead", 0, 0},
        BadText{"PositionTag", "<GeoPoint", "<GeoPt", "EScanPointBadRead", 0, 0},
        BadText{"PointNaN", "X=\"1.5\"", "X=\"nan\"", "EScanPointBadRead", 0, 0},
        BadText{"PointInfinite", "Z=\"-3\"", "Z=\"-inf\"", "EScanPointBadRead", 0, 0},
        BadText{"PointOverflow", "Y=\"2\"", "Y=\"1e999\"", "EScanPointBadRead", 0, 0},
        BadText{"TransformNaN", "e11=\"1\"", "e11=\"nan\"", "EScanFrameBadRead", 0, 0},
        BadText{"PointList", "<ExtensionList>", "<ExtensionLst>", "EScanPointBadRead", 0, 0},
        BadText{"RectifiedFlag", "<IsRectified", "<IsRect", "EScanLineBadRead", 0, 0},
        BadText{"LineEnd", "</ScanLine>", "</ScanLineX>", "EScanLineBadRead", 0, 0}),
    [](const auto& info) { return info.param.name; });

// Damaged text of any kind ends in success or in an error of the system's tree.
void expectReadEndsCleanly(const std::string& text, const std::string& label) {
    // Errors of the system's own tree are accepted; any other std::exception fails the test, and
    // any other exception propagates to gtest, which reports it.
    _ScanSurface<double> surface;
    try {
        readInto(surface, text);
    } catch (const ERVException&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": " << e.what();
    }
}

TEST(ScanTextDamage, EveryTruncationEndsInSuccessOrAnError) {
    const std::string text = readableText();
    // Every strict prefix, from the empty text up to one byte short of the whole.
    for (std::size_t length = 0; length < text.size(); ++length)
        expectReadEndsCleanly(text.substr(0, length), "length " + std::to_string(length));
}

TEST(ScanTextDamage, SingleByteCorruptionsEndInSuccessOrAnError) {
    const std::string text = readableText();
    // A fixed seed makes every run try the same 3000 corruptions.
    std::mt19937_64 random(2024);
    for (int run = 0; run < 3000; ++run) {
        std::string damaged = text;
        const std::size_t at = random() % damaged.size();
        // Any byte value, NUL included, and sometimes the byte already there.
        damaged[at] = static_cast<char>(random() % 256);
        expectReadEndsCleanly(damaged, "run " + std::to_string(run));
    }
}

} // namespace
} // namespace ZELM
