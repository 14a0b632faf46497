#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>

#include "core/scan_set.h"

// The ScanSet element of the tagged text: <ScanSet Surfaces="n">, each surface's ScanSurface element,
// the set's extension list and </ScanSet>.

void writeScanSetElement(std::ostream& out, const ZELM::_ScanSet<double>& set);

// A new set read from the element. The announced count never sizes memory: each surface is stored once
// it has been read. EScanSetBadRead for a missing start tag, EScanSurfaceBadRead for a missing end tag,
// and the errors of the inner elements.
std::unique_ptr<ZELM::_ScanSet<double>> readScanSetElement(std::istream& in);

// After an element: whether another ScanSet element follows, white space skipped. Anything else that
// follows (a comment, an end-of-file mark, text) is no element and ends the file; a start tag of any
// name is taken for an element, so that a damaged one is read and refused.
bool scanSetElementFollows(std::istream& in);

// One plain sentence for an element that could not be read: element number `element` of the file,
// starting at byte `start`, stopped at byte `at`; `ended` when the file ended there.
std::string scanSetStopReason(const std::exception& error, bool ended, std::size_t element, std::int64_t start,
                              std::int64_t at);
