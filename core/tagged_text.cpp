/*
 * Writes and reads values as small tagged elements in a text stream. A scalar is one element with
 * one quoted attribute, a vector or point is an element with X, Y and Z attributes, a matrix is a
 * start tag, three Row elements and a translation vector, then an end tag, and a line is its point
 * followed by its direction. Doubles are formatted with to_chars: shortest round-trip text for
 * scalars and points, 16 significant digits for vectors and matrix entries. Each attribute is read
 * in a fixed order (name, '=', opening quote, text up to the closing quote), the whole text is
 * parsed as one value, and the element's close is expected after its last attribute; any mismatch
 * throws.
 */
#include "core/tagged_text.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <string_view>
#include <system_error>

#include "errors/rv_exception.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {

namespace {

// Significant digits of vectors and matrices.
constexpr int kVectorDigits = 16;

// Row tags carry their row digit right after "Row" with no space, as in "<Row1".
const std::string kMathVectorTag = "MathVector";
const std::string kGeoPointTag = "GeoPoint";
const std::string kMathMatrixTag = "MathMatrix";
const std::string kRowTag = "Row";
const std::string kGeoLineTag = "GeoLine";
// Attribute names of the three axes, indexed by axis 0..2.
const char* const kAxisNames[3] = {"X", "Y", "Z"};

// The six ASCII white-space characters, tested directly on the char, so no locale lookup or sign
// conversion is involved.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// ---- number texts -------------------------------------------------------------------------------

// Large enough for any shortest or 16-digit double, and for any int or unsigned.
struct NumberText {
    // Not null-terminated: view() uses size, so the text is never read as a C string.
    char text[32];
    std::size_t size;
    std::string_view view() const { return {text, size}; }
};

// Shortest text that reads back to the same double.
NumberText shortest(double value) {
    NumberText out;
    // With no format argument, to_chars gives the shortest text that reads back exactly; the
    // buffer is large enough that its error result is not checked and ptr marks the end.
    out.size =
        static_cast<std::size_t>(std::to_chars(out.text, out.text + sizeof out.text, value).ptr - out.text);
    return out;
}

NumberText sixteenDigits(double value) {
    NumberText out;
    const auto result =
        std::to_chars(out.text, out.text + sizeof out.text, value, std::chars_format::general, kVectorDigits);
    out.size = static_cast<std::size_t>(result.ptr - out.text);
    return out;
}

template <class Integer> NumberText integer(Integer value) {
    NumberText out;
    out.size =
        static_cast<std::size_t>(std::to_chars(out.text, out.text + sizeof out.text, value).ptr - out.text);
    return out;
}

// Strips white space from both ends; text of only white space becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The whole value text, white space around it aside, must be one number of the type; a leading plus
// is accepted as stream input accepts it. from_chars rejects a minus sign for unsigned types.
template <class Number> Number parseNumber(std::string_view text) {
    text = trimmed(text);
    // Only a lone plus before a non-sign is dropped: "+5" reads as 5, while "+-5", "++5" and a
    // bare "+" keep the plus, so from_chars fails on them.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    Number value{};
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // Anything left after the number, as in "12abc", fails through end != last; out-of-range text
    // fails through the error code.
    if (text.empty() || error != std::errc() || end != last)
        throw ERVIOAttributeNotRead();
    return value;
}

// ---- element writing ----------------------------------------------------------------------------

void writeAttribute(std::ostream& os, std::string_view name, std::string_view value) {
    // Writes ` name="value"` with the value unchanged.
    os << ' ' << name << "=\"" << value << '"';
}

void writeSingle(std::ostream& os, const std::string& tag, const std::string& attribute,
                 std::string_view value) {
    os << '<' << tag;
    writeAttribute(os, attribute, value);
    // std::endl flushes the stream after each single element, unlike the "\n" that ends a triple.
    os << "/>" << std::endl;
}

// <Tag X=".." Y=".." Z=".."/> and a line end.
template <class Format>
void writeTriple(std::ostream& os, const std::string& tag, double x, double y, double z, Format format) {
    os << '<' << tag;
    writeAttribute(os, kAxisNames[0], format(x).view());
    writeAttribute(os, kAxisNames[1], format(y).view());
    writeAttribute(os, kAxisNames[2], format(z).view());
    os << "/>\n";
}

// ---- attribute reading --------------------------------------------------------------------------

// Step 1: a word of at most the name's length, ended early by white space.
void expectName(std::istream& is, const std::string& name) {
    ignoreWhiteSpace(is);
    std::string word;
    // At most name.size() characters are taken: for name "X" and text `XY="1"`, the word is "X"
    // and matches, then the '=' check meets 'Y' and throws.
    while (word.size() < name.size()) {
        const int c = is.peek();
        if (c == std::char_traits<char>::eof() || isWhiteSpace(static_cast<char>(c)))
            break;
        word += static_cast<char>(is.get());
    }
    if (word != name)
        throw ERVIOAttributeNotRead();
}

// Steps 2 and 3: white space, then the wanted character.
void expectAfterWhiteSpace(std::istream& is, char wanted) {
    ignoreWhiteSpace(is);
    // At end of input get() returns eof, which never equals a char, so a truncated stream throws
    // here.
    if (is.get() != wanted)
        throw ERVIOAttributeNotRead();
}

// Step 4: the text up to the closing quote, which is consumed.
std::string readQuotedText(std::istream& is) {
    std::string text;
    // getline consumes the closing quote; eof being set means no quote was found before the input
    // ended.
    if (!std::getline(is, text, '"') || is.eof())
        throw ERVIOAttributeNotRead(); // the text ended before the closing quote
    return text;
}

// Step 6: the close of the element after its last attribute.
void expectClose(std::istream& is, bool empty) {
    ignoreWhiteSpace(is);
    // An empty element must end in "/>": a missing '/' throws ERVIOAttributeNotRead, and a '/'
    // without '>' throws ERVIOBadFooter.
    if (empty) {
        if (is.get() != '/')
            throw ERVIOAttributeNotRead();
        if (is.get() != '>')
            throw ERVIOBadFooter();
    } else if (is.get() != '>') {
        throw ERVIOAttributeNotRead();
    }
}

// White space may come before the name, the '=' and the quote, but not inside the name.
std::string readValueText(std::istream& is, const std::string& name) {
    expectName(is, name);
    expectAfterWhiteSpace(is, '=');
    expectAfterWhiteSpace(is, '"');
    return readQuotedText(is);
}

bool parseBool(std::string_view text) {
    text = trimmed(text);
    // Only "1" and "0", with white space around them, are accepted; "true" throws.
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    throw ERVIOAttributeNotRead();
}

// Keeps the first white-space separated word: "  a b " gives "a", and empty text gives "".
std::string firstWord(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isWhiteSpace(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !isWhiteSpace(text[end]))
        ++end;
    return std::string(text.substr(begin, end - begin));
}

template <class T>
T readSingleElement(std::istream& is, const std::string& tag, const std::string& attribute) {
    if (!checkStartTag(is, tag, false))
        throw ERVIOAttributeNotRead();
    // The single attribute is read as the last one, so the element must close with "/>".
    return readAttribute<T>(is, attribute, true, true);
}

// X, Y and Z of an open <Tag ...; each stored as soon as it is read.
template <class Store> void readTriple(std::istream& is, const std::string& tag, Store store) {
    // A wrong start tag throws ERVIOBadHeader here, whereas a single element throws
    // ERVIOAttributeNotRead.
    if (!checkStartTag(is, tag, false))
        throw ERVIOBadHeader();
    for (int axis = 0; axis < 3; ++axis) {
        // Only Z closes the element with "/>".
        const bool last = axis == 2;
        // Each axis is stored as soon as it is read, so a failure at Y leaves the new X in the
        // target.
        store(axis, readAttribute<double>(is, kAxisNames[axis], last, last));
    }
}

// "e" and the row and column digits.
std::string matrixAttribute(int row, int column) {
    // Rows and columns 0..2 give "e00" through "e22"; only single digits form a valid name.
    return {'e', static_cast<char>('0' + row), static_cast<char>('0' + column)};
}

// Row i: "<Row", the digit i, then e<i>0, e<i>1, e<i>2.
MathVector readRow(std::istream& is, int row) {
    // The character right after what checkStartTag consumes must be the row digit, matching the
    // "<Row" and digit that writeMathMatrix writes.
    if (!checkStartTag(is, kRowTag, false) || is.get() != '0' + row)
        throw ERVIOAttributeNotRead();
    MathVector values;
    for (int column = 0; column < 3; ++column) {
        const std::string name = matrixAttribute(row, column);
        const bool last = column == 2;
        values[column] = readAttribute<double>(is, name, last, last);
    }
    return values;
}

bool canBeNormalised(const MathVector& direction) {
    const double length = direction.length();
    // Lengths below kNormalisationTolerance fail, and so do NaN lengths, because the comparison is
    // false; infinite lengths fail through isfinite.
    return length >= kNormalisationTolerance && std::isfinite(length);
}

} // namespace

// ---- writeElement -------------------------------------------------------------------------------

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, double value) {
    writeSingle(os, tag, attribute, shortest(value).view());
}

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, int value) {
    writeSingle(os, tag, attribute, integer(value).view());
}

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute,
                  unsigned int value) {
    writeSingle(os, tag, attribute, integer(value).view());
}

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, bool value) {
    // Written as "1" or "0", the only texts parseBool accepts.
    writeSingle(os, tag, attribute, value ? "1" : "0");
}

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute,
                  const std::string& value) {
    writeSingle(os, tag, attribute, value);
}

void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, const char* value) {
    writeSingle(os, tag, attribute, value);
}

// ---- readAttribute and readElement --------------------------------------------------------------

template <> double readAttribute<double>(std::istream& is, const std::string& name, bool last, bool empty) {
    // The value is parsed before the close is checked, so a bad value throws before a bad close is
    // noticed.
    const double value = parseNumber<double>(readValueText(is, name));
    if (last)
        expectClose(is, empty);
    return value;
}

template <>
unsigned int readAttribute<unsigned int>(std::istream& is, const std::string& name, bool last, bool empty) {
    const unsigned int value = parseNumber<unsigned int>(readValueText(is, name));
    if (last)
        expectClose(is, empty);
    return value;
}

template <> bool readAttribute<bool>(std::istream& is, const std::string& name, bool last, bool empty) {
    const bool value = parseBool(readValueText(is, name));
    if (last)
        expectClose(is, empty);
    return value;
}

template <>
std::string readAttribute<std::string>(std::istream& is, const std::string& name, bool last, bool empty) {
    // A string attribute keeps only its first word.
    std::string value = firstWord(readValueText(is, name));
    if (last)
        expectClose(is, empty);
    return value;
}

template <>
double readElement<double>(std::istream& is, const std::string& tag, const std::string& attribute) {
    return readSingleElement<double>(is, tag, attribute);
}

template <>
unsigned int readElement<unsigned int>(std::istream& is, const std::string& tag,
                                       const std::string& attribute) {
    return readSingleElement<unsigned int>(is, tag, attribute);
}

template <> bool readElement<bool>(std::istream& is, const std::string& tag, const std::string& attribute) {
    return readSingleElement<bool>(is, tag, attribute);
}

// ---- value types --------------------------------------------------------------------------------

void writeMathVector(std::ostream& os, const MathVector& vector) {
    // Vectors use 16 significant digits, while points (below) use the shortest round-trip text.
    writeTriple(os, kMathVectorTag, vector.x, vector.y, vector.z, sixteenDigits);
}

void readMathVector(std::istream& is, MathVector& vector) {
    readTriple(is, kMathVectorTag, [&](int axis, double value) { vector[axis] = value; });
}

void writeGeoPoint(std::ostream& os, const _GeoPoint<double>& point) {
    writeTriple(os, kGeoPointTag, point.x(), point.y(), point.z(), shortest);
}

void readGeoPoint(std::istream& is, _GeoPoint<double>& point) {
    readTriple(is, kGeoPointTag, [&](int axis, double value) { point[axis] = value; });
}

void writeMathMatrix(std::ostream& os, const MathMatrix& matrix) {
    writeSimpleStartTag(os, kMathMatrixTag);
    for (int row = 0; row < 3; ++row) {
        const MathVector values = matrix.getRow(row);
        // Each row is written as `<Row0 e00=".." e01=".." e02=".."/>`, with no space before the
        // digit.
        os << '<' << kRowTag << row;
        for (int column = 0; column < 3; ++column) {
            const std::string name = matrixAttribute(row, column);
            writeAttribute(os, name, sixteenDigits(values[column]).view());
        }
        os << "/>\n";
    }
    writeMathVector(os, matrix.getTranslation());
    writeEndTag(os, kMathMatrixTag);
}

void readMathMatrix(std::istream& is, MathMatrix& matrix) {
    if (!checkStartTag(is, kMathMatrixTag, true))
        throw ERVIOBadHeader();
    for (int row = 0; row < 3; ++row)
        matrix.setRow(row, readRow(is, row));
    // The translation keeps the components read before a failure, as a vector does.
    MathVector translation = matrix.getTranslation();
    try {
        readMathVector(is, translation);
    } catch (...) {
        matrix.setTranslation(translation);
        throw;
    }
    matrix.setTranslation(translation);
    if (!checkEndTag(is, kMathMatrixTag))
        throw ERVIOBadFooter();
}

void writeGeoLine(std::ostream& os, const _GeoLine<double>& line) {
    writeSimpleStartTag(os, kGeoLineTag);
    writeGeoPoint(os, line.getPoint());
    writeMathVector(os, line.getDirection());
    writeEndTag(os, kGeoLineTag);
}

void readGeoLine(std::istream& is, _GeoLine<double>& line) {
    if (!checkStartTag(is, kGeoLineTag, true))
        throw EGeoIOBadHeader();

    // The point is handled the same way: the components read before a failure are stored before
    // rethrowing.
    _GeoPoint<double> point = line.getPoint();
    try {
        readGeoPoint(is, point);
    } catch (...) {
        line.setPoint(point);
        throw;
    }
    line.setPoint(point);

    // Projections rely on a unit direction, so the direction is normalised as it is stored.
    MathVector direction = line.getDirection();
    // If this read throws, the local copy is discarded and the line keeps its old direction while
    // holding the new point.
    readMathVector(is, direction);
    // A zero, too short or non-finite direction throws EGeoIOLineNotRead, and the point already
    // stored stays.
    if (!canBeNormalised(direction))
        throw EGeoIOLineNotRead();
    line.setDirection(direction);

    // A missing or wrong end tag throws only after the point and direction have both been stored.
    if (!checkEndTag(is, kGeoLineTag))
        throw EGeoIOBadFooter();
}

} // namespace ZELM
