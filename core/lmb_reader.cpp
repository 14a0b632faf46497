/*
 * Reads LMB scan files: a 12-byte header gives the pass count and a scale, then each pass becomes
 * one surface of frames, each frame holding one scan line of points and an info item built from
 * its record. Both read overloads reset the stop reason and pass counter, read the header, and
 * drive readPasses, collecting surfaces into one set or one set per pass. Coordinates are scaled
 * and must be finite; a short read or bad value ends the pass with a stop reason naming a byte
 * offset.
 */
#include "core/lmb_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/little_endian.h"
#include "core/lmb_layout.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "platform/zelmscan/lm_scan_frame_info.h"

namespace ZELM {

namespace {

namespace layout = lmb_layout;

// Fills the whole array or throws; a partial read at the end of the file counts as failure, which
// readScanPass recognises through in.eof().
template <std::size_t N> void readField(std::istream& in, unsigned char (&bytes)[N]) {
    in.read(reinterpret_cast<char*>(bytes), N);
    if (in.gcount() != static_cast<std::streamsize>(N))
        throw ETransReadScanSectionFailed();
}

// The text stops at the first NUL, or after size bytes when the field has none, so an unterminated
// name never reads past its field.
std::string fixedText(const unsigned char* bytes, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

// NaN and infinity are no measurements: a file holding one is damaged.
template <class Number> Number finite(Number value) {
    if (!std::isfinite(value))
        throw ETransReadScanSectionFailed();
    return value;
}

// Builds the info item from the frame number, point count and frame value of the record and its
// six floats at valuesOffset, each checked to be finite.
LMScanFrameInfo* frameInfo(const std::string& groupName, const unsigned char* record) {
    double values[layout::valueCount];
    for (std::size_t i = 0; i < layout::valueCount; ++i)
        values[i] = finite(loadFloat32LE(record + layout::valuesOffset + 4 * i));
    return new LMScanFrameInfo(groupName, loadInt32LE(record + layout::frameNumberOffset),
                               static_cast<int>(loadUInt32LE(record + layout::pointCountOffset)),
                               loadInt32LE(record + layout::frameValueOffset), values[0], values[1],
                               values[2], values[3], values[4], values[5]);
}

struct LMBFileHeader {
    std::uint64_t passes = 0;
    float scale = 1.0f;
};

// Without its 12-byte header a file has no pass count: it cannot be taken for an LMB file.
LMBFileHeader readFileHeader(std::istream& in, std::string& stopReason) {
    unsigned char bytes[layout::fileHeaderSize];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (in.gcount() != static_cast<std::streamsize>(sizeof bytes)) {
        stopReason = "The file holds " + std::to_string(in.gcount()) + " bytes, fewer than the " +
                     std::to_string(layout::fileHeaderSize) + " of an LMB file header.";
        throw ETransFileOpenFailed();
    }
    const std::int32_t passes = loadInt32LE(bytes + layout::passCountOffset);
    const float scale = loadFloat32LE(bytes + layout::scaleOffset);
    if (!std::isfinite(scale)) {
        stopReason = "The scale in the file header (bytes " + std::to_string(layout::scaleOffset) + " to " +
                     std::to_string(layout::scaleOffset + 3) + ") is not a finite number.";
        throw ETransFileOpenFailed();
    }
    // A zero or negative pass count becomes 0, so a stored -1 gives no passes instead of a huge
    // unsigned count.
    return {passes > 0 ? std::uint64_t(passes) : 0, scale};
}

} // namespace

template <class T> _ScanSet<T>* _TransLMBReader<T>::read(const std::string& path) {
    this->stopReason_.clear();
    passesRead_ = 0;
    ScanFileInput file(path, true);
    std::istream& in = file.stream();
    const LMBFileHeader header = readFileHeader(in, this->stopReason_);

    auto set = std::make_unique<_ScanSet<T>>(0);
    this->readPasses(
        header.passes, [&] { return readScanPass(in, header.scale); },
        [&](std::unique_ptr<_ScanSurface<T>> surface) {
            // The surface is pushed before it is released, so if push_back throws, the unique_ptr
            // still frees it.
            set->surfaces.push_back(surface.get());
            surface.release();
        });
    return set.release();
}

template <class T> void _TransLMBReader<T>::read(const std::string& path, ScanSetList<T>& sets) {
    this->stopReason_.clear();
    passesRead_ = 0;
    ScanFileInput file(path, true);
    std::istream& in = file.stream();
    const LMBFileHeader header = readFileHeader(in, this->stopReason_);

    PendingScanSets<T> read;
    this->readPasses(
        header.passes, [&] { return readScanPass(in, header.scale); }, this->eachPassAsSet(read));
    read.handOverTo(sets);
}

// A pass that stops short is told with the byte where reading stopped: the end of the file, or the end of
// the frame that holds a value that is not a finite number.
template <class T> _ScanSurface<T>* _TransLMBReader<T>::readScanPass(std::istream& in, float scale) {
    // Passes are numbered from 1 across the file, so the third call names pass 3.
    const std::string pass = "pass " + std::to_string(++passesRead_);
    cutShort_ = false;
    try {
        return readPass(in, scale).release();
    } catch (...) {
        // cutShort_ covers point data that readExactly could not fill; otherwise eof separates a
        // truncated header or record from a non-finite value, which leaves the stream readable.
        const bool ended = cutShort_ || in.eof();
        const std::string at = std::to_string(stopOffset(in));
        this->stopReason_ = ended ? "The file ends inside " + pass + ", at byte " + at + "."
                                  : "The frame of " + pass + " that ends at byte " + at +
                                        " holds a value that is not a finite number.";
        throw ETransReadScanSectionFailed();
    }
}

template <class T>
std::unique_ptr<_ScanSurface<T>> _TransLMBReader<T>::readPass(std::istream& in, float scale) {
    // The scale is millimetres per file unit, so scale 0.01 gives factor 10 and a stored 2.5
    // becomes 25.
    const T factor = T(scale) * T(1000);
    unsigned char passHeader[layout::passHeaderSize];
    readField(in, passHeader);
    const std::int32_t groups = loadInt32LE(passHeader + layout::groupCountOffset);
    const std::int32_t framesPerGroup = loadInt32LE(passHeader + layout::framesPerGroupOffset);

    // Frames are appended as they come: the counts of a damaged header never size memory.
    auto surface = std::make_unique<_ScanSurface<T>>(0u);
    // complete becomes 1 only after every group is read; a throw leaves the partly read surface to
    // its unique_ptr.
    surface->complete = 0;
    for (std::int32_t group = 0; group < groups; ++group) {
        unsigned char groupName[layout::groupNameSize];
        readField(in, groupName);
        const std::string name = fixedText(groupName, sizeof groupName);
        for (std::int32_t f = 0; f < framesPerGroup; ++f) {
            std::unique_ptr<_ScanFrame<T>> frame = readFrame(in, name, factor);
            // Frames without points are skipped, so a surface may hold fewer than groups times
            // framesPerGroup frames.
            if (frame == nullptr)
                continue;
            surface->addFrame(frame.get());
            frame.release();
        }
    }
    surface->complete = 1;
    return surface;
}

// The next frame record and its points; null for a record without points.
template <class T>
std::unique_ptr<_ScanFrame<T>> _TransLMBReader<T>::readFrame(std::istream& in, const std::string& groupName,
                                                             T factor) {
    unsigned char record[layout::frameRecordSize];
    readField(in, record);
    const std::uint32_t count = loadUInt32LE(record + layout::pointCountOffset);
    if (count == 0)
        return nullptr;
    // The count is widened before multiplying, so even 0xFFFFFFFF points times 12 bytes cannot
    // wrap.
    if (!readExactly(in, points_, std::uint64_t(count) * layout::pointRecordSize)) {
        cutShort_ = true;
        throw ETransReadScanSectionFailed();
    }

    auto line = std::make_unique<_ScanLine<T>>(0u);
    line->points.reserve(count);
    const unsigned char* p = points_.data();
    // Each 12-byte record holds x, y and z as little-endian floats, each scaled and checked on its
    // own.
    for (std::uint32_t i = 0; i < count; ++i, p += layout::pointRecordSize)
        line->points.push_back(new _ScanPoint<T>(finite(T(loadFloat32LE(p)) * factor),
                                                 finite(T(loadFloat32LE(p + 4)) * factor),
                                                 finite(T(loadFloat32LE(p + 8)) * factor)));

    auto frame = std::make_unique<_ScanFrame<T>>();
    frame->setScanLine(line.release());
    frame->addItem(frameInfo(groupName, record));
    return frame;
}

template class _TransLMBReader<double>;

} // namespace ZELM
