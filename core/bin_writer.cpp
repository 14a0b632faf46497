/*
 * Writes scan sets as BIN type 3 files: a 256-byte header with the maker text and file type, then
 * one section per surface, laid out as the reader expects. A section's point count is the longest
 * line of its surface, and each frame becomes one line of that many 16-byte records. Section names
 * come off the front of the inherited name list, which is used up as it goes; once it is empty,
 * names come from a running counter.
 */
#include "core/bin_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/bin_layout.h"
#include "core/little_endian.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"

namespace ZELM {

namespace {

namespace layout = bin_layout;

// Micrometres truncated toward zero. The format holds 32-bit integers: values beyond them are held at the
// nearest end of the range and NaN becomes 0 rather than leaving the conversion undefined.
std::int32_t toFileCoordinate(double value) {
    // Checked before clamping: every comparison with NaN is false, so clamp would hand NaN on to
    // the cast.
    if (std::isnan(value))
        return 0;
    // Both int32 bounds are exact in double, so the clamped value always converts; 3e9 becomes
    // 2147483647 and -2.7 becomes -2.
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), low, high));
}

// Frames without a scan line count as zero points, so a surface with no lines at all gets a point
// count of 0.
template <class T> std::int32_t longestLine(const _ScanSurface<T>& surface) {
    std::size_t longest = 0;
    for (int i = 0; i < surface.size(); ++i) {
        const _ScanFrame<T>* frame = surface.at(i);
        if (frame->hasScanLine())
            longest = std::max(longest, frame->getScanLine()->points.size());
    }
    return static_cast<std::int32_t>(longest);
}

void writeSectionHeader(std::ostream& out, std::int32_t points, std::int32_t lines, const std::string& name) {
    unsigned char bytes[layout::sectionHeaderSize] = {};
    storeInt32LE(bytes + layout::pointsOffset, points);
    storeInt32LE(bytes + layout::linesOffset, lines);
    // Only the first 20 bytes of the name are kept; the zeroed buffer supplies the NUL padding the
    // reader stops at.
    std::memcpy(bytes + layout::nameOffset, name.data(), std::min(name.size(), layout::nameFieldSize));
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One line of P records: the frame's points with quality 100, then zero records up to P.
template <class T>
void writeLine(std::ostream& out, const _ScanFrame<T>& frame, std::size_t points,
               std::vector<unsigned char>& records) {
    // Zeroing the whole reused buffer makes every slot past the frame's points a padding record,
    // so shorter lines still fill exactly P records.
    records.assign(points * layout::recordSize, 0);
    if (frame.hasScanLine()) {
        unsigned char* record = records.data();
        for (const _ScanPoint<T>* point : frame.getScanLine()->points) {
            const _GeoPoint<T>& at = point->position();
            const double x = at.x(), y = at.y(), z = at.z();
            storeInt32LE(record, toFileCoordinate(x));
            storeInt32LE(record + 4, toFileCoordinate(y));
            storeInt32LE(record + 8, toFileCoordinate(z));
            // Padding records keep quality 0, below the accepted 100, so reading drops them and
            // gets back only the written points.
            storeInt32LE(record + layout::qualityOffset, layout::acceptedQuality);
            record += layout::recordSize;
        }
    }
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
}

} // namespace

template <class T> void _TransBinType3Writer<T>::write(const std::string& path, const _ScanSet<T>& set) {
    std::ofstream out = openScanFileForWriting(path, true);
    writeHeader(out);
    writeSections(out, set, 0);
}

template <class T> void _TransBinType3Writer<T>::write(const std::string& path, const ScanSetList<T>& sets) {
    std::ofstream out = openScanFileForWriting(path, true);
    writeHeader(out);
    long position = 0;
    // Default numbering starts at the set's position in the list, not at the count of sections
    // written so far.
    for (const _ScanSet<T>* set : sets)
        writeSections(out, *set, position++);
}

template <class T> void _TransBinType3Writer<T>::writeHeader(std::ostream& out) {
    unsigned char bytes[layout::fileHeaderSize] = {};
    std::memcpy(bytes, layout::makerText, sizeof layout::makerText);
    storeInt32LE(bytes + layout::fileTypeOffset, layout::fileType);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <class T>
void _TransBinType3Writer<T>::writeSections(std::ostream& out, const _ScanSet<T>& set, long firstSection) {
    std::vector<unsigned char> records;
    long section = firstSection;
    for (const _ScanSurface<T>* surface : set.surfaces) {
        const std::int32_t points = longestLine(*surface);
        // Frames without a scan line are still counted and written as lines of padding only.
        const std::int32_t lines = surface->size();
        std::string name;
        if (this->sectionNames_.empty()) {
            name = "Section " + std::to_string(section);
        } else {
            name = std::move(this->sectionNames_.front());
            this->sectionNames_.pop_front();
        }
        writeSectionHeader(out, points, lines, name);
        for (int i = 0; i < surface->size(); ++i)
            writeLine(out, *surface->at(i), static_cast<std::size_t>(points), records);
        ++section;
    }
}

template class _TransBinType3Writer<double>;

} // namespace ZELM
