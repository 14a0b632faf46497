#pragma once

#include <string>

// Numbers shown to the user, typed by the user and written to reports always use the C locale,
// whatever locale the program runs in.

// printf-style formatting with the C locale in force for this thread.
std::string cFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The standard text-to-number conversions: leading blanks skipped, the longest number prefix read,
// text that is no number reads as 0.
double cParseDouble(const std::string& text);
// Values outside int clamp to its limits.
int cParseInt(const std::string& text);
