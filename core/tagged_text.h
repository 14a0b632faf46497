#pragma once

#include <iosfwd>
#include <string>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "core/math_vector.h"

namespace ZELM {

// One-line elements of the tagged text: <Tag attribute="value"/>. Numbers are written and read in the
// C locale: scalars and points in the shortest form that reads back to the same double, vectors and
// matrices at 16 significant digits. The stream's own formatting state is never changed.

// The element and a line end that flushes the stream. Texts are written verbatim (no escaping).
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, double value);
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, int value);
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, unsigned int value);
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, bool value);
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute,
                  const std::string& value);
// A literal is a text, not a bool.
void writeElement(std::ostream& os, const std::string& tag, const std::string& attribute, const char* value);

// One attribute: name = "value", white space allowed before the name, the equals sign and the quote.
// With last, the element's close follows: "/>" when empty, ">" otherwise. Raises ERVIOAttributeNotRead
// for a wrong name, missing equals sign or quote, a value that is not a number of the type (an
// unsigned with a minus sign included) or a wrong close, and ERVIOBadFooter for a "/" not followed by
// ">". A text value is its first white-space-delimited word. Defined for double, unsigned int, bool
// and std::string.
template <class T>
T readAttribute(std::istream& is, const std::string& name, bool last = false, bool empty = false);

template <> double readAttribute<double>(std::istream& is, const std::string& name, bool last, bool empty);
template <>
unsigned int readAttribute<unsigned int>(std::istream& is, const std::string& name, bool last, bool empty);
template <> bool readAttribute<bool>(std::istream& is, const std::string& name, bool last, bool empty);
template <>
std::string readAttribute<std::string>(std::istream& is, const std::string& name, bool last, bool empty);

// A whole single-attribute element; ERVIOAttributeNotRead when the start tag is not the one expected.
// Defined for double, unsigned int and bool.
template <class T> T readElement(std::istream& is, const std::string& tag, const std::string& attribute);

template <>
double readElement<double>(std::istream& is, const std::string& tag, const std::string& attribute);
template <>
unsigned int readElement<unsigned int>(std::istream& is, const std::string& tag,
                                       const std::string& attribute);
template <> bool readElement<bool>(std::istream& is, const std::string& tag, const std::string& attribute);

// The value types. A failing reader raises an error of the ERVIOException family, leaves the stream
// where the failure was found and keeps the components it stored before the failure.

// <MathVector X=".." Y=".." Z=".."/>; ERVIOBadHeader for another start tag.
void writeMathVector(std::ostream& os, const MathVector& vector);
void readMathVector(std::istream& is, MathVector& vector);

// <GeoPoint X=".." Y=".." Z=".."/>; ERVIOBadHeader for another start tag.
void writeGeoPoint(std::ostream& os, const _GeoPoint<double>& point);
void readGeoPoint(std::istream& is, _GeoPoint<double>& point);

// <MathMatrix>, rows <Row0 e00=".." e01=".." e02=".."/> to Row2, the translation as a MathVector
// element, </MathMatrix>. ERVIOBadHeader / ERVIOBadFooter for the matrix tags, ERVIOAttributeNotRead for
// a row tag or row digit out of place.
void writeMathMatrix(std::ostream& os, const MathMatrix& matrix);
void readMathMatrix(std::istream& is, MathMatrix& matrix);

// <GeoLine>, the point, the direction, </GeoLine>. EGeoIOBadHeader / EGeoIOBadFooter for the line tags;
// the direction read is normalised, and one that cannot be (shorter than 1000 x 2^-52, or not finite)
// raises EGeoIOLineNotRead and keeps the line's direction.
void writeGeoLine(std::ostream& os, const _GeoLine<double>& line);
void readGeoLine(std::istream& is, _GeoLine<double>& line);

} // namespace ZELM
