#pragma once

#include <istream>
#include <string>
#include <vector>

#include "core/scan_frame.h"
#include "core/trans_reader.h"

namespace ZELM {

// Reads LMB files: scan passes of frames in millimetres; each pass becomes one complete surface, each
// frame with points one frame carrying an LMScanFrameInfo item.
template <class T> class _TransLMBReader final : public _TransReader<T> {
public:
    // One set holding a surface per pass. Every announced pass must be there: a pass cut short raises
    // ETransReadScanSectionFailed.
    _ScanSet<T>* read(const std::string& path) override;
    // One new set per pass, appended only once the whole file has been read.
    void read(const std::string& path, ScanSetList<T>& sets) override;

    // A new complete surface for the next pass of the stream; any failure is ETransReadScanSectionFailed.
    _ScanSurface<T>* readScanPass(std::istream& in, float scale);

private:
    std::unique_ptr<_ScanSurface<T>> readPass(std::istream& in, float scale);
    std::unique_ptr<_ScanFrame<T>> readFrame(std::istream& in, const std::string& groupName, T factor);

    std::vector<unsigned char> points_; // point records of the frame being read, reused
    unsigned passesRead_ = 0;           // for telling which pass stopped short
    bool cutShort_ = false;             // the file ended before the points of a frame
};

extern template class _TransLMBReader<double>;

} // namespace ZELM
