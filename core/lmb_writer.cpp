/*
 * Writes scan sets as binary LMB with little-endian fields. The output is a file header holding
 * the pass count, scale and version. Each surface that holds frames then gets a pass header with a
 * single group, followed by one record per frame whose line holds points, with that frame's point
 * triples appended. passCount and recordsOf count with the same tests that writeScanSet and
 * writeFrame use to decide what to emit, so the counts announced in the headers match the records
 * that follow.
 */
#include "core/lmb_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/little_endian.h"
#include "core/lmb_layout.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "platform/zelmscan/lm_scan_frame_info.h"
#include "platform/zelmutil/extension_errors.h"

namespace ZELM {

namespace {

namespace layout = lmb_layout;

// Coordinates are multiplied by this before being narrowed to float: an x of 2500 is stored as
// 2.5f.
constexpr double fileUnitsPerMicrometre = 0.001;

// Zero-fills the whole field and copies at most size bytes, so a text of size bytes or more gets
// no terminating NUL; callers keep one byte spare by passing size - 1 or trimming the text first.
void putText(unsigned char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

// Only frames whose line holds points get a record; the pass header announces exactly these.
template <class T> bool hasPoints(const _ScanFrame<T>& frame) {
    return frame.hasScanLine() && !frame.getScanLine()->points.empty();
}

// Each bool adds 0 or 1, giving exactly the number of records writeScanSet emits for this surface.
template <class T> std::int32_t recordsOf(const _ScanSurface<T>& surface) {
    std::int32_t records = 0;
    for (int i = 0; i < surface.size(); ++i)
        records += hasPoints(*surface.at(i));
    return records;
}

void writePassHeader(std::ostream& out, int passNumber, std::int32_t frames) {
    // Value-initialised, so every byte not stored below stays zero, including the last byte of the
    // pass name.
    unsigned char bytes[layout::passHeaderSize + layout::groupNameSize] = {};
    // Passing passNameSize - 1 keeps the name's final byte as its zero terminator.
    putText(bytes, layout::passNameSize - 1, "ScanPass" + std::to_string(passNumber));
    storeInt32LE(bytes + layout::groupCountOffset, 1);
    storeInt32LE(bytes + layout::framesPerGroupOffset, frames);
    putText(bytes + layout::passHeaderSize, layout::groupNameSize, "1");
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The record's name and six values come from the frame's LMScanFrameInfo; a frame without one is named
// after the group that would follow the last ("2") and carries zeros.
template <class T> void putFrameInfo(unsigned char* record, const _ScanFrame<T>& frame) {
    std::string name = "2";
    double values[layout::valueCount] = {};
    try {
        // An absent item arrives as EExtensionNotPresent, caught below; an item of another type
        // yields null from the cast. Either way the defaults above are written.
        ExtensionItemHandle handle = frame.findItem(LMScanFrameInfoKey);
        const auto* info = dynamic_cast<const LMScanFrameInfo*>(handle.getBody());
        if (info != nullptr) {
            // Trimmed to frameNameSize - 1 so that putText leaves a zero terminator.
            name = info->getName().substr(0, layout::frameNameSize - 1);
            for (std::size_t i = 0; i < layout::valueCount; ++i)
                values[i] = info->getValues()[i];
        }
    } catch (const EExtensionNotPresent&) {
    }
    putText(record, layout::frameNameSize, name);
    for (std::size_t i = 0; i < layout::valueCount; ++i)
        storeFloat32LE(record + layout::valuesOffset + 4 * i, static_cast<float>(values[i]));
}

} // namespace

// Counts only surfaces with at least one frame, the same test writeScanSet uses to skip. A surface
// whose frames all lack points is still counted and gets a pass header announcing 0 records.
template <class T> int _TransLMBWriter<T>::passCount(const _ScanSet<T>& set) {
    return static_cast<int>(
        std::count_if(set.surfaces.begin(), set.surfaces.end(),
                      [](const _ScanSurface<T>* surface) { return surface->size() > 0; }));
}

template <class T> void _TransLMBWriter<T>::write(const std::string& path, const _ScanSet<T>& set) {
    std::ofstream out = openScanFileForWriting(path, true);
    writeFileHeader(out, passCount(set), 2, 1.0f);
    writeScanSet(out, set, 0);
}

template <class T> void _TransLMBWriter<T>::write(const std::string& path, const ScanSetList<T>& sets) {
    std::ofstream out = openScanFileForWriting(path, true);
    // The header needs the total before any pass is written, so the sets are traversed twice.
    int passes = 0;
    for (const _ScanSet<T>* set : sets)
        passes += passCount(*set);
    writeFileHeader(out, passes, 2, 1.0f);
    int position = 0;
    // writeScanSet ignores position, so the pass numbers restart at 1 in each set: two sets of two
    // surfaces give ScanPass1, ScanPass2, ScanPass1, ScanPass2.
    for (const _ScanSet<T>* set : sets)
        writeScanSet(out, *set, position++);
}

template <class T>
void _TransLMBWriter<T>::writeFileHeader(std::ostream& out, int passCount, int version, float scale) {
    unsigned char bytes[layout::fileHeaderSize];
    storeInt32LE(bytes + layout::passCountOffset, passCount);
    storeFloat32LE(bytes + layout::scaleOffset, scale);
    storeInt32LE(bytes + layout::versionOffset, version);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <class T>
void _TransLMBWriter<T>::writeScanSet(std::ostream& out, const _ScanSet<T>& set, int /*position*/) {
    int passNumber = 0;
    for (const _ScanSurface<T>* surface : set.surfaces) {
        if (surface->size() == 0)
            continue;
        writePassHeader(out, ++passNumber, recordsOf(*surface));
        // Numbers run from 1 within each pass and count only frames that are written: if frame 2
        // has no points, frame 3 is numbered 2.
        std::int32_t frameNumber = 0;
        for (int i = 0; i < surface->size(); ++i) {
            const _ScanFrame<T>& frame = *surface->at(i);
            if (hasPoints(frame))
                writeFrame(out, frame, ++frameNumber);
        }
    }
}

template <class T>
void _TransLMBWriter<T>::writeFrame(std::ostream& out, const _ScanFrame<T>& frame, std::int32_t frameNumber) {
    const auto& points = frame.getScanLine()->points;
    // Zero-filling record and points together lets a single write emit the whole frame; because
    // the vector is reused, its capacity carries over between frames.
    bytes_.assign(layout::frameRecordSize + points.size() * layout::pointRecordSize, 0);
    unsigned char* record = bytes_.data();
    putFrameInfo(record, frame);
    // Stored after putFrameInfo, which fills the name and values fields.
    storeInt32LE(record + layout::frameNumberOffset, frameNumber);
    storeUInt32LE(record + layout::pointCountOffset, static_cast<std::uint32_t>(points.size()));
    unsigned char* p = record + layout::frameRecordSize;
    for (const _ScanPoint<T>* point : points) {
        const _GeoPoint<T>& at = point->position();
        const double x = at.x(), y = at.y(), z = at.z();
        storeFloat32LE(p, static_cast<float>(x * fileUnitsPerMicrometre));
        storeFloat32LE(p + 4, static_cast<float>(y * fileUnitsPerMicrometre));
        storeFloat32LE(p + 8, static_cast<float>(z * fileUnitsPerMicrometre));
        p += layout::pointRecordSize;
    }
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

template class _TransLMBWriter<double>;

} // namespace ZELM
