#pragma once

#include <list>
#include <string>

#include "app/loader_host.h"
#include "core/math_matrix.h"
#include "core/scan_set.h"

// The document's loaders of scan files, one per format. Each opens its file first and raises
// ETransFileOpenFailed when it cannot; each, except the TFM loader, appends the sets it builds to the
// end of `sets`, which then owns them. Lengths become micrometres; images become points in pixel units
// (x the row, y the column, z the grey value). A loader that stops short tells the host where and why
// (LoaderHost::tellStop): before its error, or, when it keeps what it read before, once it has finished.

using DocumentScanSets = std::list<ZELM::_ScanSet<double>*>;

// BIN: one set per section.
void loadBinFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// RAW: a 648 x 494 grey image; the processing box is asked for first. A file that does not hold every
// pixel of the box raises ETransReadScanSectionFailed.
void loadRawFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// IMG: a 768 x 482 grey image in rows of 1024 bytes; the spot inside the box becomes a point tag. A
// file that does not hold every pixel of the box raises ETransReadScanSectionFailed before any spot.
void loadImgFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// XML: one set per ScanSet element of the file; what follows the last element and is no element is left.
void loadXmlFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// DAT: records of nine numbers; each gives a point and a point tag. Reading stops at the first record
// that is not nine numbers.
void loadDatFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// XYZ: "x;y;z;a;b;" lines in millimetres, grouped into frames by marker lines.
void loadXyzFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// ASC: "x,y,z" lines in millimetres after a first line that is skipped; frames split at jumps.
void loadAscFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host);

// TFM: twelve numbers, the rows of R and T (millimetres). `transform` takes them and every point of
// `sets` moves to R p + T; a file that does not hold twelve numbers changes nothing.
void loadTfmFile(const std::string& path, DocumentScanSets& sets, ZELM::MathMatrix& transform,
                 LoaderHost& host);
