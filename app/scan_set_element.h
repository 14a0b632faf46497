#pragma once

#include <iosfwd>
#include <memory>

#include "core/scan_set.h"

// The ScanSet element of the tagged text: <ScanSet Surfaces="n">, each surface's ScanSurface element,
// the set's extension list and </ScanSet>.

void writeScanSetElement(std::ostream& out, const ZELM::_ScanSet<double>& set);

// A new set read from the element. The announced count never sizes memory: each surface is stored once
// it has been read. EScanSetBadRead for a missing start tag, EScanSurfaceBadRead for a missing end tag,
// and the errors of the inner elements.
std::unique_ptr<ZELM::_ScanSet<double>> readScanSetElement(std::istream& in);
