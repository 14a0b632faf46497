#pragma once

#include <iosfwd>
#include <string>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_vector.h"
#include "errors/rv_exception.h"

// Element-level pieces of the feature records' tagged text, shared by every kind's write and read.
namespace ZELM {

// Format level of written records, read afresh for every record.
int featFormatLevel();

void writeFeatStartTag(std::ostream& os, const std::string& tag);
void writeFeatEndTag(std::ostream& os, const std::string& tag);
void writeFeatPoint(std::ostream& os, const _GeoPoint<double>& point);
void writeFeatVector(std::ostream& os, const MathVector& vector);
void writeFeatLine(std::ostream& os, const _GeoLine<double>& line);
void writeFeatScalar(std::ostream& os, const std::string& name, double value);
void writeFeatScalar(std::ostream& os, const std::string& name, int value);
void writeFeatScalar(std::ostream& os, const std::string& name, unsigned value);

// Edge extrusions are written as unsigned integers: truncated towards zero, with a negative or NaN
// value written as 0 and one beyond the unsigned range as its largest value.
unsigned extrusionAsUnsigned(double extrusion);

// Raise EFeatIOBadHeader / EFeatIOBadFooter "Cannot read <tag> start|end tag from stream".
void readFeatStartTag(std::istream& is, const std::string& tag);
void readFeatEndTag(std::istream& is, const std::string& tag);

// Element readers; they raise the ERVIOException family and keep what they stored before a failure.
void readFeatPoint(std::istream& is, _GeoPoint<double>& point);
void readFeatVector(std::istream& is, MathVector& vector);
// The "GeoLine" record; its errors are those of the line reader.
void readFeatLine(std::istream& is, _GeoLine<double>& line);
double readFeatDouble(std::istream& is, const std::string& name);
unsigned readFeatUnsigned(std::istream& is, const std::string& name);
// A "FitOption" is read as a double and kept truncated towards zero; a value outside the int range
// (or NaN) raises ERVIOAttributeNotRead rather than wrapping.
int readFeatFitOption(std::istream& is);

// True when the text of the next element before its first '/' contains the name. The stream is put
// back where it was, unless it failed while looking (it then stays failed).
bool lookAheadFor(std::istream& is, const std::string& name);

// Runs one stage of a reader: the element and feature read errors raised inside it become Error with
// the stage's description; every other error passes unchanged.
template <class Error, class Body> void readStage(const char* description, Body&& body) {
    try {
        body();
    } catch (const ERVIOException&) {
        throw Error(description);
    } catch (const EFeatIOException&) {
        throw Error(description);
    }
}

} // namespace ZELM
