#pragma once

#include <fstream>
#include <list>
#include <string>

#include "core/scan_set.h"
#include "core/trans_reader.h"

namespace ZELM {

// Opens (creates or empties) a scan file for binary or text output; failure raises ETransFileOpenFailed.
std::ofstream openScanFileForWriting(const std::string& path, bool binary);

// Base of the scan-file writers. Every writer holds a list of section names; only the BIN writer takes
// names from it, from the front.
template <class T> class _TransWriter {
public:
    // Writes one set to one file.
    virtual void write(const std::string& path, const _ScanSet<T>& set) = 0;
    // Writes every set of the list, in list order, to one file.
    virtual void write(const std::string& path, const ScanSetList<T>& sets) = 0;

    std::list<std::string>& sectionNames() { return sectionNames_; }
    const std::list<std::string>& sectionNames() const { return sectionNames_; }

protected:
    _TransWriter() = default;
    _TransWriter(const _TransWriter&) = default;
    _TransWriter& operator=(const _TransWriter&) = default;
    ~_TransWriter() = default; // not virtual: a writer is never deleted through this base

    std::list<std::string> sectionNames_;
};

} // namespace ZELM
