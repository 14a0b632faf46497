/*
 * Implements the feature records' element writers and readers by forwarding to the tagged-text
 * primitives. It adds range handling for extrusions and fit options, tag checks that throw, and a
 * look-ahead that puts the stream back.
 */
#include "feature/feat_text.h"

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "core/tagged_text.h"
#include "platform/zelmutil/rv_persist.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {

int featFormatLevel() {
    return RVPersist::instance().getExtractorFormat();
}

void writeFeatStartTag(std::ostream& os, const std::string& tag) {
    writeSimpleStartTag(os, tag);
}

void writeFeatEndTag(std::ostream& os, const std::string& tag) {
    writeEndTag(os, tag);
}

void writeFeatPoint(std::ostream& os, const _GeoPoint<double>& point) {
    writeGeoPoint(os, point);
}

void writeFeatVector(std::ostream& os, const MathVector& vector) {
    writeMathVector(os, vector);
}

void writeFeatLine(std::ostream& os, const _GeoLine<double>& line) {
    writeGeoLine(os, line);
}

void writeFeatScalar(std::ostream& os, const std::string& name, double value) {
    writeElement(os, name, "value", value);
}

void writeFeatScalar(std::ostream& os, const std::string& name, int value) {
    writeElement(os, name, "value", value);
}

void writeFeatScalar(std::ostream& os, const std::string& name, unsigned value) {
    writeElement(os, name, "value", value);
}

unsigned extrusionAsUnsigned(double extrusion) {
    // Values at or above this are clamped before the cast, since casting an out-of-range double to
    // unsigned is undefined.
    constexpr double kLargest = static_cast<double>(std::numeric_limits<unsigned>::max());
    // The comparison is negated so that NaN, for which every comparison is false, also lands here.
    if (!(extrusion > 0.0)) {
        return 0; // negative, zero or NaN
    }
    if (extrusion >= kLargest) {
        return std::numeric_limits<unsigned>::max();
    }
    // Truncates towards zero, so 300.7 is written as 300.
    return static_cast<unsigned>(extrusion);
}

void readFeatStartTag(std::istream& is, const std::string& tag) {
    if (!checkStartTag(is, tag, true)) {
        throw EFeatIOBadHeader(("Cannot read " + tag + " start tag from stream").c_str());
    }
}

void readFeatEndTag(std::istream& is, const std::string& tag) {
    if (!checkEndTag(is, tag)) {
        throw EFeatIOBadFooter(("Cannot read " + tag + " end tag from stream").c_str());
    }
}

void readFeatPoint(std::istream& is, _GeoPoint<double>& point) {
    readGeoPoint(is, point);
}

void readFeatVector(std::istream& is, MathVector& vector) {
    readMathVector(is, vector);
}

void readFeatLine(std::istream& is, _GeoLine<double>& line) {
    readGeoLine(is, line);
}

double readFeatDouble(std::istream& is, const std::string& name) {
    return readElement<double>(is, name, "value");
}

unsigned readFeatUnsigned(std::istream& is, const std::string& name) {
    return readElement<unsigned>(is, name, "value");
}

int readFeatFitOption(std::istream& is) {
    const double value = readFeatDouble(is, "FitOption");
    const double truncated = std::trunc(value);
    // The test is negated so NaN fails it. The range is checked on the truncated value, so -3.7 is
    // kept as -3 and a value just under one past the int maximum is accepted.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max())) {
        throw ERVIOAttributeNotRead();
    }
    return static_cast<int>(truncated);
}

bool lookAheadFor(std::istream& is, const std::string& name) {
    // On an already failed stream the position is never used, because seekg is skipped below.
    const std::istream::pos_type start = is.fail() ? std::istream::pos_type(-1) : is.tellg();
    // Skips past the next '<'. The text up to the following '/' or the end of stream is then
    // searched, so the name also matches anywhere in that element's attributes.
    is.ignore(std::numeric_limits<std::streamsize>::max(), '<');
    std::string head;
    std::getline(is, head, '/');
    const bool present = head.find(name) != std::string::npos;
    // Reaching the end after extracting some text sets only eofbit, and seekg clears that before
    // moving back. Extracting nothing sets failbit, and the stream is then left failed.
    if (!is.fail()) {
        is.seekg(start);
    }
    return present;
}

} // namespace ZELM
