/*
 * Writes scan sets as tab-separated LML text. The file starts with a header line holding the pass
 * count, scale and version. Every surface then gets a pass line and a group-name line "1",
 * followed by one frame line per frame that has a line and one x y z line per point, each
 * coordinate scaled by 0.001. Each piece is assembled in text_ and sent with a single insertion.
 * Unlike the LMB writer, empty surfaces still get a pass, and a frame whose line has no points
 * gets a frame line with count 0.
 */
#include "core/lml_writer.h"

#include <charconv>
#include <cstdint>

#include "core/scan_line.h"
#include "core/scan_point.h"
#include "platform/zelmscan/lm_scan_frame_info.h"
#include "platform/zelmutil/extension_errors.h"

namespace ZELM {

namespace {

constexpr double fileUnitsPerMicrometre = 0.001;

// Nine significant digits give back every float exactly; the stream's six would lose up to 8 um at a metre.
constexpr int significantDigits = 9;

// Floats use general format with nine significant digits and no trailing zeros, so 2.5 becomes
// "2.5" and 1.0f becomes "1"; integers are plain decimal.
template <class Number> void appendNumber(std::string& text, Number value) {
    char digits[40];
    std::to_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general,
                               significantDigits);
    else
        result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// Uses the same hasScanLine test as writeScanSet, so the count on the pass line equals the number
// of frame lines that follow.
template <class T> unsigned framesWithLine(const _ScanSurface<T>& surface) {
    unsigned frames = 0;
    for (int i = 0; i < surface.size(); ++i)
        frames += surface.at(i)->hasScanLine();
    return frames;
}

// Name and six values from the frame's LMScanFrameInfo; a frame without one is named after the group that
// would follow the last ("2") and carries zeros written as "0.000".
template <class T>
void appendFrameLine(std::string& text, const _ScanFrame<T>& frame, int frameNumber, std::size_t points) {
    // Stays null when the item is absent or of another type, selecting the defaults below.
    const LMScanFrameInfo* info = nullptr;
    try {
        ExtensionItemHandle handle = frame.findItem(LMScanFrameInfoKey);
        info = dynamic_cast<const LMScanFrameInfo*>(handle.getBody());
    } catch (const EExtensionNotPresent&) {
    }
    text += info != nullptr ? info->getName() : std::string("2");
    text += '\t';
    appendNumber(text, frameNumber);
    text += '\t';
    appendNumber(text, points);
    // The reader expects two more integers after the point count, a frame value and an unused
    // field; both are written as 0 whatever the frame's info holds.
    text += "\t0\t0";
    for (int i = 0; i < 6; ++i) {
        text += '\t';
        if (info != nullptr)
            appendNumber(text, info->getValues()[i]);
        else
            text += "0.000";
    }
    text += '\n';
}

} // namespace

template <class T> void _TransLMLWriter<T>::write(const std::string& path, const _ScanSet<T>& set) {
    std::ofstream out = openScanFileForWriting(path, false);
    // Counts every surface, empty or not, because writeScanSet writes a pass for each one.
    writeFileHeader(out, static_cast<int>(set.surfaces.size()), 2, 1.0f);
    writeScanSet(out, set, 0);
}

template <class T> void _TransLMLWriter<T>::write(const std::string& path, const ScanSetList<T>& sets) {
    std::ofstream out = openScanFileForWriting(path, false);
    std::size_t passes = 0;
    for (const _ScanSet<T>* set : sets)
        passes += set->surfaces.size();
    writeFileHeader(out, static_cast<int>(passes), 2, 1.0f);
    int position = 0;
    // position is ignored, so the pass numbers restart at 1 in each set.
    for (const _ScanSet<T>* set : sets)
        writeScanSet(out, *set, position++);
}

template <class T>
void _TransLMLWriter<T>::writeFileHeader(std::ostream& out, int passCount, int version, float scale) {
    text_.clear();
    appendNumber(text_, passCount);
    text_ += '\t';
    appendNumber(text_, scale);
    text_ += '\t';
    appendNumber(text_, version);
    text_ += '\n';
    out << text_;
}

template <class T>
void _TransLMLWriter<T>::writeScanSet(std::ostream& out, const _ScanSet<T>& set, int /*position*/) {
    int passNumber = 0;
    for (const _ScanSurface<T>* surface : set.surfaces) {
        // The pass line announces exactly the frames that get a frame line: those that have a line.
        text_ = "ScanPass";
        appendNumber(text_, ++passNumber);
        text_ += "\t1\t";
        appendNumber(text_, framesWithLine(*surface));
        // A group count of 1 on the pass line, then the group-name line "1" that the reader skips.
        text_ += "\n1\n";
        out << text_;
        int frameNumber = 0;
        for (int i = 0; i < surface->size(); ++i) {
            const _ScanFrame<T>& frame = *surface->at(i);
            if (frame.hasScanLine())
                writeFrame(out, frame, ++frameNumber);
        }
    }
}

template <class T>
void _TransLMLWriter<T>::writeFrame(std::ostream& out, const _ScanFrame<T>& frame, int frameNumber) {
    const auto& points = frame.getScanLine()->points;
    text_.clear();
    appendFrameLine(text_, frame, frameNumber, points.size());
    for (const _ScanPoint<T>* point : points) {
        const _GeoPoint<T>& at = point->position();
        const double x = at.x(), y = at.y(), z = at.z();
        // A coordinate of 1234.5 is written as 1.2345.
        appendNumber(text_, x * fileUnitsPerMicrometre);
        text_ += '\t';
        appendNumber(text_, y * fileUnitsPerMicrometre);
        text_ += '\t';
        appendNumber(text_, z * fileUnitsPerMicrometre);
        text_ += '\n';
    }
    out << text_;
}

template class _TransLMLWriter<double>;

} // namespace ZELM
