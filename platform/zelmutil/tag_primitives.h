#pragma once

#include <iosfwd>
#include <string>

namespace ZELM {

// Record tags of the tagged text. The checks return false on a mismatch and leave the stream where
// the mismatch was found; the caller raises its own header or footer error.

// "<tag>" and a line end.
void writeSimpleStartTag(std::ostream& os, const std::string& tag);

// "</tag>" and a line end.
void writeEndTag(std::ostream& os, const std::string& tag);

// Skips white space, then reads "<" and the tag; with closed also the ">" (otherwise the stream is
// left just after the name, where attributes follow).
bool checkStartTag(std::istream& is, const std::string& tag, bool closed);

// Skips white space, then reads "</", the tag and ">".
bool checkEndTag(std::istream& is, const std::string& tag);

// Consumes blanks, tabs and line ends.
void ignoreWhiteSpace(std::istream& is);

} // namespace ZELM
