/*
 * Writes surfaces, frames, lines and points as nested tagged text and reads them back. Each reader
 * checks its start tag, fills its object and checks its end tag. A surface read empties the
 * surface, then reads each announced frame; a frame reads its line when Line is True, and a line
 * reads each announced point. Failures become the bad-read exception of the element being read.
 * Counts and indices are written in the C locale and states by name, so the output does not depend
 * on the stream's locale.
 */
#include "core/scan_text.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "errors/rv_exception.h"
#include "core/tagged_text.h"
#include "platform/zelmutil/rv_persist.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {
namespace {

// Counts and indices in the C locale, whatever the stream's locale would group or translate.
template <class Integer> std::string decimal(Integer value) {
    char digits[24];
    // 24 chars hold the decimal of any 64-bit integer (20 characters at most), so to_chars has
    // room and its error is not checked.
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    return std::string(digits, result.ptr);
}

// Indexed by ScanFrameState.
constexpr const char* stateNames[] = {"EMPTY", "FULL", "RECTIFIED", "POSITIONED", "ERROR", "INSERTED"};
constexpr int stateCount = static_cast<int>(std::size(stateNames));

const char* stateName(int state) {
    // A state outside the table is written as an empty State, which stateOf rejects on reading.
    return state >= 0 && state < stateCount ? stateNames[state] : "";
}

// -1 for a text that names no state.
int stateOf(const std::string& name) {
    // Linear search over the six names; an empty or unknown name gives -1.
    for (int state = 0; state < stateCount; ++state)
        if (name == stateNames[state])
            return state;
    return -1;
}

void writeFrame(std::ostream& out, const _ScanFrame<double>& frame) {
    out << "<ScanFrame";
    // Index is written only when the extractor format is nonzero; the reader takes a frame without
    // it as index 0.
    if (RVPersist::instance().getExtractorFormat() != 0)
        out << " Index=\"" << decimal(frame.index) << '"';
    out << " Line=\"" << (frame.hasScanLine() ? "True" : "False") << '"';
    out << " State=\"" << stateName(frame.state) << "\">" << std::endl;
    if (frame.hasScanLine()) {
        // The transform and line are written only for a frame with a line, matching the reader,
        // which reads them only when Line is True.
        writeMathMatrix(out, frame.transform);
        out << *frame.getScanLine();
    }
    out << frame.extensionList();
    writeEndTag(out, "ScanFrame");
}

void writePoint(std::ostream& out, const _ScanPoint<double>& point) {
    writeSimpleStartTag(out, "ScanPoint");
    writeGeoPoint(out, point.position());
    // A point without an extension list writes an empty one, so every written point carries the
    // list the reader expects.
    if (const ExtensionList* list = point.extensionList())
        out << *list;
    else
        out << ExtensionList();
    writeEndTag(out, "ScanPoint");
}

// The frame index as a whole signed decimal that fits an int; anything else is a bad frame.
int readFrameIndex(std::istream& in) {
    const std::string text = readAttribute<std::string>(in, "Index", false, false);
    int index = 0;
    // from_chars must consume the whole text: "12" gives 12, while "12x", "+12" or a value past
    // the int range throws.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || end != text.data() + text.size())
        throw EScanFrameBadRead();
    return index;
}

bool readHasLine(std::istream& in) {
    const std::string text = readAttribute<std::string>(in, "Line", false, false);
    if (text == "True")
        return true;
    if (text == "False")
        return false;
    throw EScanFrameBadRead();
}

int readState(std::istream& in) {
    const int state = stateOf(readAttribute<std::string>(in, "State", true, false));
    if (state < 0)
        throw EScanFrameBadRead();
    return state;
}

bool isFinite(const MathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const MathMatrix& m) {
    // Only rows 0 to 2 and the translation are checked; a NaN or infinity in any of them fails the
    // frame.
    return isFinite(m.getRow(0)) && isFinite(m.getRow(1)) && isFinite(m.getRow(2)) &&
           isFinite(m.getTranslation());
}

void readPosition(std::istream& in, _ScanPoint<double>& point) {
    if (!checkStartTag(in, "GeoPoint", false))
        throw ERVIOBadHeader();
    const double x = readAttribute<double>(in, "X", false, false);
    const double y = readAttribute<double>(in, "Y", false, false);
    const double z = readAttribute<double>(in, "Z", true, true);
    // NaN and infinity are no measurements: the point is damaged.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw ERVIOAttributeNotRead();
    point.position().setCoordinates(x, y, z);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const _ScanSurface<double>& surface) {
    out << "<ScanSurface Frames=\"" << decimal(static_cast<unsigned>(surface.size())) << "\">" << std::endl;
    // begin waits for frame 0 on an incomplete surface, so writing a surface still being filled
    // can block or throw EScanSurfaceRangeException.
    for (ScanPosition position = surface.begin(); !(position == surface.end()); ++position)
        writeFrame(out, *surface.at(position.index()));
    out << surface.extensionList();
    writeEndTag(out, "ScanSurface");
    return out;
}

std::ostream& operator<<(std::ostream& out, const _ScanLine<double>& line) {
    out << "<ScanLine Points=\"" << decimal(line.points.size()) << "\">" << std::endl;
    for (const _ScanPoint<double>* point : line.points)
        writePoint(out, *point);
    out << line.extensionList();
    writeElement(out, std::string("IsRectified"), std::string("value"), line.IsRectified);
    writeEndTag(out, "ScanLine");
    return out;
}

std::istream& operator>>(std::istream& in, _ScanSurface<double>& surface) {
    if (!checkStartTag(in, "ScanSurface", false))
        throw ERVIOBadHeader();
    const unsigned announced = readAttribute<unsigned>(in, "Frames", true, false);
    // complete is cleared so addFrame accepts frames even on a surface that was complete; erase
    // then drops every existing frame.
    surface.complete = 0;
    surface.erase(surface.beginUnsynchronized(), surface.end());
    // No room is made for `announced` frames: the text is not trusted to size memory. A count above
    // the frames present fails on the first missing frame, one below on the first frame too many.
    for (unsigned i = 0; i < announced; ++i) {
        auto frame = std::make_unique<_ScanFrame<double>>();
        in >> *frame;
        // The surface takes a frame only after it has been read. A frame that fails is freed by
        // its unique_ptr, and the surface keeps the frames before it, still incomplete.
        surface.addFrame(frame.get());
        frame.release();
    }
    surface.readExtensions(in);
    // Marked complete before the end tag is checked, so a wrong end tag still leaves every frame
    // read, in a complete surface.
    surface.complete = 1;
    if (!checkEndTag(in, "ScanSurface"))
        throw EScanSurfaceBadRead();
    return in;
}

std::istream& operator>>(std::istream& in, _ScanFrame<double>& frame) {
    if (!checkStartTag(in, "ScanFrame", false))
        throw EScanFrameBadRead();
    ignoreWhiteSpace(in);
    // Whitespace is skipped first so peek sees the next attribute's first letter; only a leading
    // 'I' means an Index attribute is present.
    frame.index = in.peek() == 'I' ? readFrameIndex(in) : 0;
    const bool hasLine = readHasLine(in);
    frame.state = readState(in);
    if (hasLine) {
        readMathMatrix(in, frame.transform);
        // A transform holding NaN or infinity fails the frame before its line is read.
        if (!isFinite(frame.transform))
            throw EScanFrameBadRead();
        // An existing line is reused; only a frame without one gets a new empty line.
        if (!frame.hasScanLine())
            frame.setScanLine(new _ScanLine<double>(0));
        in >> *frame.getScanLine();
    }
    frame.readExtensions(in);
    if (!checkEndTag(in, "ScanFrame"))
        throw EScanFrameBadRead();
    return in;
}

std::istream& operator>>(std::istream& in, _ScanLine<double>& line) {
    if (!checkStartTag(in, "ScanLine", false))
        throw EScanLineBadRead();
    const unsigned announced = readAttribute<unsigned>(in, "Points", true, false);
    line.clear();
    // Grows per point read; see the surface reader for why the count reserves nothing.
    for (unsigned i = 0; i < announced; ++i) {
        auto point = std::make_unique<_ScanPoint<double>>();
        in >> *point;
        line.points.push_back(point.get());
        point.release();
    }
    line.readExtensions(in);
    // A missing or malformed IsRectified element comes out as EScanLineBadRead rather than the
    // general I/O exception.
    try {
        line.IsRectified = readElement<bool>(in, "IsRectified", "value");
    } catch (const ERVIOException&) {
        throw EScanLineBadRead();
    }
    if (!checkEndTag(in, "ScanLine"))
        throw EScanLineBadRead();
    return in;
}

std::istream& operator>>(std::istream& in, _ScanPoint<double>& point) {
    if (!checkStartTag(in, "ScanPoint", true))
        throw EScanPointBadRead();
    try {
        readPosition(in, point);
        // The point is given a list to read into, since a point may have none, as writePoint
        // allows.
        point.ensureExtensionList(nullptr);
        in >> *point.extensionList();
    } catch (const ERVIOException&) {
        throw EScanPointBadRead();
    }
    // in.fail() catches a stream error left by reads that threw nothing.
    if (in.fail() || !checkEndTag(in, "ScanPoint"))
        throw EScanPointBadRead();
    return in;
}

} // namespace ZELM
