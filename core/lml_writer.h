#pragma once

#include <ostream>
#include <string>

#include "core/scan_frame.h"
#include "core/trans_writer.h"

namespace ZELM {

// Writes LML files: one pass per surface, one group per pass, one frame line per frame that has a line,
// tab-separated, numbers with 9 significant digits so that every float comes back as written.
template <class T> class _TransLMLWriter final : public _TransWriter<T> {
public:
    void write(const std::string& path, const _ScanSet<T>& set) override;
    void write(const std::string& path, const ScanSetList<T>& sets) override;

    // The header line: pass count, scale, version.
    void writeFileHeader(std::ostream& out, int passCount, int version, float scale);
    // One pass per surface, numbered from 1 within the call; the position of the set in its list does
    // not change the numbers.
    void writeScanSet(std::ostream& out, const _ScanSet<T>& set, int position);

private:
    void writeFrame(std::ostream& out, const _ScanFrame<T>& frame, int frameNumber);

    std::string text_; // the frame being written, reused
};

extern template class _TransLMLWriter<double>;

} // namespace ZELM
