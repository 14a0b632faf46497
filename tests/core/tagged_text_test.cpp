/*
 * Checks the tagged-text reader and writer. writeElement must write every scalar in round-trip
 * form regardless of the stream's precision and locale. readAttribute must follow an exact grammar
 * with defined errors and a defined stopping point. Points, vectors, matrices and lines must
 * survive a write followed by a read bit for bit. Malformed input must raise the right exception
 * type. The error tests also pin which fields a failed read has already changed.
 */
#include "core/tagged_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "errors/rv_exception.h"

using namespace ZELM;

namespace {

// Error names the exception errorOf caught; PrintTo gives gtest readable names when an expectation
// on Error fails.
enum class Error { None, AttributeNotRead, BadFooter };

void PrintTo(Error error, std::ostream* os) {
    *os << (error == Error::None               ? "none"
            : error == Error::AttributeNotRead ? "AttributeNotRead"
                                               : "BadFooter");
}

// Runs a read and reports which error of the attribute grammar it raised.
template <class Read> Error errorOf(Read read) {
    try {
        read();
    } catch (const ERVIOBadFooter&) {
        return Error::BadFooter;
    } catch (const ERVIOAttributeNotRead&) {
        return Error::AttributeNotRead;
    }
    return Error::None;
}

std::string rest(std::istream& is) {
    // clear() resets the fail and eof bits left by a failed read, so the raw remainder, white
    // space included, can still be taken from the buffer.
    is.clear();
    return std::string(std::istreambuf_iterator<char>(is), {});
}

// ---- writeElement ---------------------------------------------------------------------------------

TEST(WriteElement, OneLinePerValueType) {
    std::ostringstream os;
    os.precision(3); // scalars are written exactly whatever the stream's precision
    writeElement(os, "Width", "value", 0.5);
    writeElement(os, "Far", "value", 1234567.8);
    writeElement(os, "Sum", "value", 0.1 + 0.2);
    writeElement(os, "Tiny", "value", 1e-7);
    writeElement(os, "FitOption", "value", -3);
    writeElement(os, "Count", "value", 4294967295u);
    writeElement(os, "IsRectified", "value", true);
    writeElement(os, "IsRectified", "value", false);
    // A string value containing a space is written whole, unlike reading, which keeps only the
    // first word.
    writeElement(os, "ScanDataFile", "value", std::string("/data/two words.lmb"));
    writeElement(os, "Name", "value", "literal");
    EXPECT_EQ(os.str(), "<Width value=\"0.5\"/>\n"
                        "<Far value=\"1234567.8\"/>\n"
                        "<Sum value=\"0.30000000000000004\"/>\n"
                        "<Tiny value=\"1e-07\"/>\n"
                        "<FitOption value=\"-3\"/>\n"
                        "<Count value=\"4294967295\"/>\n"
                        "<IsRectified value=\"1\"/>\n"
                        "<IsRectified value=\"0\"/>\n"
                        "<ScanDataFile value=\"/data/two words.lmb\"/>\n"
                        "<Name value=\"literal\"/>\n");
    EXPECT_EQ(os.precision(), 3);
}

// A decimal comma in the stream's locale must not reach the text.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(WriteElement, IgnoresTheStreamLocale) {
    std::stringstream text;
    text.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    writeElement(text, "Width", "value", 2.25);
    writeMathVector(text, MathVector(0.5, 1, 1.5));
    EXPECT_EQ(text.str(), "<Width value=\"2.25\"/>\n<MathVector X=\"0.5\" Y=\"1\" Z=\"1.5\"/>\n");
    // Reading back through the same comma locale must still parse the dot form.
    EXPECT_EQ(readElement<double>(text, "Width", "value"), 2.25);
}

// ---- readAttribute grammar ------------------------------------------------------------------------

struct AttributeCase {
    const char* name;
    const char* text;
    bool last;
    bool empty;
    Error error;
    double value;     // when no error
    const char* left; // what stays unread
};

void PrintTo(const AttributeCase& c, std::ostream* os) {
    *os << c.name;
}

// The remainders show where each failure stops. "XY" is read as one whole name and then rejected,
// leaving =\"1\". Without a quote, the character after '=' is consumed, leaving ".5" of "1.5".
// After a slash, the next non-blank character must be '>', otherwise a footer error is raised.
const AttributeCase kAttributeCases[] = {
    {"plain", "X=\"1.5\" Y", false, false, Error::None, 1.5, " Y"},
    {"white space before name, equals and quote", " \n X =\n \"1.5\"", false, false, Error::None, 1.5, ""},
    {"white space inside the quotes", "X=\" -2.5 \"", false, false, Error::None, -2.5, ""},
    {"leading plus", "X=\"+4\"", false, false, Error::None, 4.0, ""},
    {"longer name starting with the wanted one", "XY=\"1\"", false, false, Error::AttributeNotRead, 0,
     "=\"1\""},
    {"other name", "Y=\"1\"", false, false, Error::AttributeNotRead, 0, "=\"1\""},
    {"name cut by white space", "X Y=\"1\"", false, false, Error::AttributeNotRead, 0, "=\"1\""},
    {"missing equals", "X \"1\"", false, false, Error::AttributeNotRead, 0, "1\""},
    {"missing quote", "X=1.5", false, false, Error::AttributeNotRead, 0, ".5"},
    {"missing closing quote", "X=\"1.5", false, false, Error::AttributeNotRead, 0, ""},
    {"letters", "X=\"abc\"", false, false, Error::AttributeNotRead, 0, ""},
    {"number and letters", "X=\"1.5mm\"", false, false, Error::AttributeNotRead, 0, ""},
    {"empty value", "X=\"\"", false, false, Error::AttributeNotRead, 0, ""},
    {"out of range", "X=\"1e400\"", false, false, Error::AttributeNotRead, 0, ""},
    {"empty element closed", "X=\"1.5\" \n/>next", true, true, Error::None, 1.5, "next"},
    {"empty element missing slash", "X=\"1.5\">", true, true, Error::AttributeNotRead, 0, ""},
    {"empty element missing bracket", "X=\"1.5\"/ >", true, true, Error::BadFooter, 0, ">"},
    {"open element closed", "X=\"1.5\" >next", true, false, Error::None, 1.5, "next"},
    {"open element with a slash", "X=\"1.5\"/>", true, false, Error::AttributeNotRead, 0, ">"},
    {"truncated before close", "X=\"1.5\"", true, true, Error::AttributeNotRead, 0, ""},
};

class ReadAttributeGrammar : public testing::TestWithParam<AttributeCase> {};

TEST_P(ReadAttributeGrammar, ReadsOrRaises) {
    const AttributeCase& c = GetParam();
    std::istringstream is(c.text);
    double value = 0;
    // value is assigned only when the read returns, so on an error it stays 0 and is not checked.
    EXPECT_EQ(errorOf([&] { value = readAttribute<double>(is, "X", c.last, c.empty); }), c.error);
    if (c.error == Error::None) {
        EXPECT_EQ(value, c.value);
    }
    // The remainder is checked even after an error, so each failure's consumption is pinned.
    EXPECT_EQ(rest(is), c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAttributeGrammar, testing::ValuesIn(kAttributeCases),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // every other character becomes '_'.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ReadAttribute, Unsigned) {
    const auto read = [](const char* value) {
        std::istringstream is(std::string("Frames=\"") + value + "\">");
        // The attribute closes an open tag, so each value is followed by ">".
        return readAttribute<unsigned int>(is, "Frames", true, false);
    };
    EXPECT_EQ(read("12"), 12u);
    EXPECT_EQ(read("4294967295"), 4294967295u);
    // A minus sign is rejected rather than wrapped to a huge count.
    EXPECT_EQ(errorOf([&] { read("-1"); }), Error::AttributeNotRead);
    // One past 4294967295, the largest count accepted above, must be rejected rather than wrapped.
    EXPECT_EQ(errorOf([&] { read("4294967296"); }), Error::AttributeNotRead);
    EXPECT_EQ(errorOf([&] { read("1.5"); }), Error::AttributeNotRead);
}

TEST(ReadAttribute, BoolIsADigit) {
    const auto read = [](const char* value) {
        std::istringstream is(std::string("value=\"") + value + "\"");
        return readAttribute<bool>(is, "value");
    };
    EXPECT_TRUE(read("1"));
    EXPECT_FALSE(read("0"));
    EXPECT_EQ(errorOf([&] { read("2"); }), Error::AttributeNotRead);
    EXPECT_EQ(errorOf([&] { read("true"); }), Error::AttributeNotRead);
}

TEST(ReadAttribute, TextIsItsFirstWord) {
    const auto read = [](const char* value) {
        std::istringstream is(std::string("Line=\"") + value + "\"");
        return readAttribute<std::string>(is, "Line");
    };
    EXPECT_EQ(read("True"), "True");
    // Only the first word is kept and leading blanks are skipped. An empty value gives an empty
    // string, whereas for a double it is an error.
    EXPECT_EQ(read("two words"), "two");
    EXPECT_EQ(read("  lead"), "lead");
    EXPECT_EQ(read(""), "");
}

TEST(ReadElement, ExpectsItsStartTag) {
    std::istringstream is("<Width value=\"0.5\"/>\n<Count value=\"7\"/>\n<IsRectified value=\"1\"/>\n<Width");
    EXPECT_EQ(readElement<double>(is, "Width", "value"), 0.5);
    EXPECT_EQ(readElement<unsigned int>(is, "Count", "value"), 7u);
    EXPECT_TRUE(readElement<bool>(is, "IsRectified", "value"));
    // The next tag is Width, not Height, so the name mismatch raises AttributeNotRead rather than
    // a header error.
    EXPECT_EQ(errorOf([&] { readElement<double>(is, "Height", "value"); }), Error::AttributeNotRead);
}

// ---- round trips ----------------------------------------------------------------------------------

const double kAwkwardDoubles[] = {0.1,
                                  1234567.8,
                                  -0.0,
                                  1.0 / 3.0,
                                  3.141592653589793,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::infinity(),
                                  123456789012.34567};

// Comparing bit patterns tells -0.0 from 0.0 and catches any rounding that == would miss.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(TaggedTextRoundTrip, ScalarsAndPointsAreBitExact) {
    for (const double value : kAwkwardDoubles) {
        std::stringstream text;
        // A precision of 6 would lose digits if the writers used the stream's precision.
        text.precision(6);
        writeElement(text, "Radius", "value", value);
        // The scalar and the point share one stream, so the reads must consume exactly their own
        // text, in the order written.
        writeGeoPoint(text, _GeoPoint<double>(value, -value, 2 * value));
        EXPECT_TRUE(sameBits(readElement<double>(text, "Radius", "value"), value)) << value;
        _GeoPoint<double> point;
        readGeoPoint(text, point);
        EXPECT_TRUE(sameBits(point.x(), value) && sameBits(point.y(), -value) &&
                    sameBits(point.z(), 2 * value))
            << text.str();
    }
}

TEST(TaggedTextRoundTrip, NaNPointStaysNaN) {
    std::stringstream text;
    // NaN never compares equal, so the read value is checked with isnan.
    writeGeoPoint(text, _GeoPoint<double>(std::nan(""), 1, 2));
    _GeoPoint<double> point;
    readGeoPoint(text, point);
    EXPECT_TRUE(std::isnan(point.x()));
}

TEST(TaggedTextRoundTrip, VectorAtSixteenDigitsKeepsTheStreamPrecision) {
    std::stringstream text;
    text.precision(3);
    const MathVector vector(1.0 / 3.0, -2, 1234567.891234567);
    writeMathVector(text, vector);
    EXPECT_EQ(text.precision(), 3);
    // The expected vector is written as the text itself, so the check does not depend on whether
    // 16 digits reproduce each input double.
    EXPECT_EQ(text.str(), "<MathVector X=\"0.3333333333333333\" Y=\"-2\" Z=\"1234567.891234567\"/>\n");
    MathVector read;
    readMathVector(text, read);
    EXPECT_EQ(read, MathVector(0.3333333333333333, -2, 1234567.891234567));
}

TEST(TaggedTextRoundTrip, Matrix) {
    std::stringstream identity;
    writeMathMatrix(identity, MathMatrix());
    EXPECT_EQ(identity.str(), "<MathMatrix>\n"
                              "<Row0 e00=\"1\" e01=\"0\" e02=\"0\"/>\n"
                              "<Row1 e10=\"0\" e11=\"1\" e12=\"0\"/>\n"
                              "<Row2 e20=\"0\" e21=\"0\" e22=\"1\"/>\n"
                              "<MathVector X=\"0\" Y=\"0\" Z=\"0\"/>\n"
                              "</MathMatrix>\n");

    // Values of at most 16 significant digits come back bit for bit.
    const MathMatrix written(0.6, -0.8, 0, 0.8, 0.6, 0, 0, 0, 1, MathVector(1234.567890123456, -0.5, 1e-9));
    std::stringstream text;
    text.precision(2);
    writeMathMatrix(text, written);
    EXPECT_EQ(text.precision(), 2);
    // The target starts as zeros and 9s, so every element and the translation must be overwritten
    // by the read.
    MathMatrix read(0, 0, 0, 0, 0, 0, 0, 0, 0, MathVector(9, 9, 9));
    readMathMatrix(text, read);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(read.getRow(row), written.getRow(row)) << row;
    EXPECT_EQ(read.getTranslation(), written.getTranslation());
}

TEST(TaggedTextRoundTrip, LineWithItsDirectionNormalised) {
    // The direction (0.6, 0, 0.8) already has unit length, so it is written unchanged.
    const _GeoLine<double> written(_GeoPoint<double>(1234567.8, -0.1, 3), MathVector(0.6, 0, 0.8));
    std::stringstream text;
    writeGeoLine(text, written);
    EXPECT_EQ(text.str(), "<GeoLine>\n"
                          "<GeoPoint X=\"1234567.8\" Y=\"-0.1\" Z=\"3\"/>\n"
                          "<MathVector X=\"0.6\" Y=\"0\" Z=\"0.8\"/>\n"
                          "</GeoLine>\n");
    _GeoLine<double> read;
    readGeoLine(text, read);
    EXPECT_EQ(read.getPoint(), written.getPoint());
    EXPECT_EQ(read.getDirection(), written.getDirection());

    // A direction of length 2 along z is normalised on reading to (0, 0, 1).
    std::istringstream scaled("<GeoLine>\n<GeoPoint X=\"0\" Y=\"0\" Z=\"0\"/>\n"
                              "<MathVector X=\"0\" Y=\"0\" Z=\"2\"/>\n</GeoLine>\n");
    readGeoLine(scaled, read);
    EXPECT_EQ(read.getDirection(), MathVector(0, 0, 1));
}

// ---- failures -------------------------------------------------------------------------------------

TEST(TaggedTextErrors, FailedVectorKeepsWhatItRead) {
    // Tag W stands where Z is expected: X and Y are stored before the failure, and Z keeps its old
    // 9.
    std::istringstream text("<MathVector X=\"1\" Y=\"2\" W=\"3\"/>");
    MathVector vector(7, 8, 9);
    EXPECT_THROW(readMathVector(text, vector), ERVIOAttributeNotRead);
    EXPECT_EQ(vector, MathVector(1, 2, 9));

    std::istringstream other("<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>");
    // A tag of the other type raises ERVIOBadHeader in either direction.
    EXPECT_THROW(readMathVector(other, vector), ERVIOBadHeader);
    std::istringstream point("<MathVector X=\"1\" Y=\"2\" Z=\"3\"/>");
    _GeoPoint<double> p;
    EXPECT_THROW(readGeoPoint(point, p), ERVIOBadHeader);
}

const std::string kRow0 = "<Row0 e00=\"1\" e01=\"0\" e02=\"0\"/>\n";
const std::string kRow1 = "<Row1 e10=\"0\" e11=\"1\" e12=\"0\"/>\n";
const std::string kRow2 = "<Row2 e20=\"0\" e21=\"0\" e22=\"1\"/>\n";
const std::string kTranslation = "<MathVector X=\"0\" Y=\"0\" Z=\"0\"/>\n";

TEST(TaggedTextErrors, Matrix) {
    const auto raised = [](const std::string& text) -> std::string {
        std::istringstream is(text);
        MathMatrix matrix;
        try {
            readMathMatrix(is, matrix);
        } catch (const ERVIOBadHeader&) {
            return "BadHeader";
        } catch (const ERVIOBadFooter&) {
            return "BadFooter";
        } catch (const ERVIOAttributeNotRead&) {
            return "AttributeNotRead";
        }
        return "none";
    };
    EXPECT_EQ(raised("<MathMatrix>\n" + kRow0 + kRow1 + kRow2 + kTranslation + "</MathMatrix>"), "none");
    EXPECT_EQ(raised("<MathMatrix "), "BadHeader");
    // A misplaced or misspelt row tag raises AttributeNotRead, as readElement does for a wrong
    // name. A wrong tag where the translation belongs raises BadHeader, as readMathVector does.
    EXPECT_EQ(raised("<MathMatrix>\n" + kRow1 + kRow0 + kRow2), "AttributeNotRead");
    EXPECT_EQ(raised("<MathMatrix>\n<Rows0 e00=\"1\""), "AttributeNotRead");
    EXPECT_EQ(raised("<MathMatrix>\n" + kRow0 + kRow1 + kRow2 + "<GeoPoint X=\"0\"/>"), "BadHeader");
    EXPECT_EQ(raised("<MathMatrix>\n" + kRow0 + kRow1 + kRow2 + kTranslation + "</MathMatrx>"), "BadFooter");
}

TEST(TaggedTextErrors, Line) {
    const std::string point = "<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n";
    const auto direction = [](const char* x, const char* y, const char* z) {
        return std::string("<MathVector X=\"") + x + "\" Y=\"" + y + "\" Z=\"" + z + "\"/>\n";
    };
    const _GeoLine<double> before(_GeoPoint<double>(9, 9, 9), MathVector(1, 0, 0));
    _GeoLine<double> line = before;

    std::istringstream badHeader("<GeoLin>");
    // Errors in the line's own tags use the EGeoIO types, while a wrong tag where the point
    // belongs raises ERVIOBadHeader.
    EXPECT_THROW(readGeoLine(badHeader, line), EGeoIOBadHeader);
    std::istringstream badPoint("<GeoLine>\n<MathVector X=\"1\"");
    EXPECT_THROW(readGeoLine(badPoint, line), ERVIOBadHeader);
    std::istringstream badFooter("<GeoLine>\n" + point + direction("0", "1", "0") + "</GeoLines>");
    EXPECT_THROW(readGeoLine(badFooter, line), EGeoIOBadFooter);

    // A direction that cannot be made a unit vector is refused, and the line keeps its old one.
    for (const char* length : {"0", "2e-13", "nan", "inf"}) {
        line = before;
        std::istringstream text("<GeoLine>\n" + point + direction(length, "0", "0") + "</GeoLine>");
        EXPECT_THROW(readGeoLine(text, line), EGeoIOLineNotRead) << length;
        EXPECT_EQ(line.getDirection(), before.getDirection());
        EXPECT_EQ(line.getPoint(), _GeoPoint<double>(1, 2, 3));
    }
    std::istringstream justLongEnough("<GeoLine>\n" + point + direction("3e-13", "0", "0") + "</GeoLine>");
    readGeoLine(justLongEnough, line);
    EXPECT_EQ(line.getDirection(), MathVector(1, 0, 0));
}

} // namespace
