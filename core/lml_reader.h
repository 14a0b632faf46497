#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/trans_reader.h"

namespace ZELM {

// Where an LML reader is in its text, and what stopped it there.
struct LmlPlace {
    enum class Fault { None, Ended, Overlong, NotANumber, TooLarge };

    std::uint64_t line = 1;
    Fault fault = Fault::None;

    // One plain sentence: what stopped the reading and on which line, `part` naming what was being read.
    std::string describe(const std::string& part) const;
};

// Reads LML files, the text form of the LMB passes: each pass becomes one complete surface, each frame
// with points one frame carrying an LMScanFrameInfo item. Numbers are parsed in the C locale.
template <class T> class _TransLMLReader final : public _TransReader<T> {
public:
    // One set holding a surface per pass. Every announced pass must be there: a pass cut short raises
    // ETransReadScanSectionFailed.
    _ScanSet<T>* read(const std::string& path) override;
    // One new set per pass, appended only once the whole file has been read.
    void read(const std::string& path, ScanSetList<T>& sets) override;

    // A new complete surface for the next pass of the stream; any failure is ETransReadScanSectionFailed.
    _ScanSurface<T>* readScanPass(std::istream& in, double scale);

private:
    void startReading();
    std::unique_ptr<_ScanSurface<T>> readPass(std::istream& in, double scale);

    std::string field_;               // the field being parsed, reused
    std::vector<double> coordinates_; // x, y, z of the frame being read, reused
    LmlPlace place_;
    unsigned passesRead_ = 0;
};

extern template class _TransLMLReader<double>;

} // namespace ZELM
