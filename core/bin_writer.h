#pragma once

#include <ostream>
#include <string>

#include "core/trans_writer.h"

namespace ZELM {

// Writes BIN files (type 3): the file header, then one section per surface, every line padded to the
// longest line of its surface.
template <class T> class _TransBinType3Writer final : public _TransWriter<T> {
public:
    void write(const std::string& path, const _ScanSet<T>& set) override;
    void write(const std::string& path, const ScanSetList<T>& sets) override;

    // The 256-byte file header.
    void writeHeader(std::ostream& out);
    // One section per surface of the set, numbered from firstSection when the name list is empty.
    void writeSections(std::ostream& out, const _ScanSet<T>& set, long firstSection);
};

extern template class _TransBinType3Writer<double>;

} // namespace ZELM
