#pragma once

#include <string>

#include "core/trans_reader.h"

namespace ZELM {

// Reads BIN files (type 3): a 256-byte file header, then scan sections until the end of the file, each
// becoming one complete surface of frames carrying one rectified scan line each.
template <class T> class _TransBinType3Reader final : public _TransReader<T> {
public:
    // One set holding a surface per section; the names of the sections read are appended to the name list.
    _ScanSet<T>* read(const std::string& path) override;
    // One new set per section, appended only once the whole file has been read; names are not kept.
    void read(const std::string& path, ScanSetList<T>& sets) override;
};

extern template class _TransBinType3Reader<double>;

} // namespace ZELM
