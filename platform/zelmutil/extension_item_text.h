#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace ZELM {

// Fields of an item payload, each written as a blank and a token. Texts are written as their length,
// a colon and the characters, so blanks, quotes and angle brackets survive; numbers in the C locale,
// doubles in their shortest exact form. The readers skip white space first and raise
// ERVIOAttributeNotRead for a field that is missing or malformed.
void writeItemField(std::ostream& os, std::string_view text);
void writeItemField(std::ostream& os, int value);
void writeItemField(std::ostream& os, double value);

std::string readItemText(std::istream& is);
int readItemInt(std::istream& is);
double readItemDouble(std::istream& is);

} // namespace ZELM
