#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/scan_frame.h"
#include "core/trans_writer.h"

namespace ZELM {

// Writes LMB files: one pass per surface that holds frames, one group per pass, one frame record per
// frame whose line holds points.
template <class T> class _TransLMBWriter final : public _TransWriter<T> {
public:
    void write(const std::string& path, const _ScanSet<T>& set) override;
    void write(const std::string& path, const ScanSetList<T>& sets) override;

    // The 12-byte file header, laid out as pass count, scale, version.
    void writeFileHeader(std::ostream& out, int passCount, int version, float scale);
    // One pass per surface holding at least one frame, numbered from 1 within the call; the position of
    // the set in its list does not change the numbers.
    void writeScanSet(std::ostream& out, const _ScanSet<T>& set, int position);

    // The pass count that writeFileHeader announces for these sets.
    static int passCount(const _ScanSet<T>& set);

private:
    void writeFrame(std::ostream& out, const _ScanFrame<T>& frame, std::int32_t frameNumber);

    std::vector<unsigned char> bytes_; // the frame being written, reused
};

extern template class _TransLMBWriter<double>;

} // namespace ZELM
