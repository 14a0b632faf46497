#include "core/bin_reader.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/bin_layout.h"
#include "core/little_endian.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "core/scan_point_pool.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

namespace {

namespace layout = bin_layout;

struct BinSectionHeader {
    std::int32_t points = 0;
    std::int32_t lines = 0;
    std::string name;
};

// The sections of one open BIN file, read one after another. A failure is told in `stopReason` first,
// with the section and the byte where reading stopped.
template <class T> class BinSectionSource {
public:
    BinSectionSource(const std::string& path, std::string& stopReason);

    // The next section header; false when the file ends where a section would start.
    bool nextSection(BinSectionHeader& header);
    // The surface of the section whose header was read last; the section must hold at least one line.
    std::unique_ptr<_ScanSurface<T>> readSurface(const BinSectionHeader& header);

private:
    void checkSectionFits(const BinSectionHeader& header);
    void readLineInto(_ScanSurface<T>& surface, std::size_t points, std::int32_t lineNumber);
    [[noreturn]] void stop(const std::string& reason);
    std::string sectionText() const;

    ScanFileInput file_;
    std::istream& in_;
    std::string& stopReason_;
    std::int64_t offset_ = 0;        // bytes read so far
    std::int64_t sectionOffset_ = 0; // where the header of the current section starts
    unsigned section_ = 0;           // sections met so far, skipped ones included
    std::int64_t bytesLeft_ = 0;
    std::vector<unsigned char> records_;
    std::vector<void*> slots_; // the point slots of one line
};

template <class T>
BinSectionSource<T>::BinSectionSource(const std::string& path, std::string& stopReason)
    : file_(path, true), in_(file_.stream()), stopReason_(stopReason) {
    unsigned char header[layout::fileHeaderSize];
    in_.read(reinterpret_cast<char*>(header), sizeof header);
    offset_ = in_.gcount();
    if (in_.gcount() != static_cast<std::streamsize>(sizeof header)) {
        stopReason_ = "The file holds " + std::to_string(offset_) + " bytes, fewer than the " +
                      std::to_string(layout::fileHeaderSize) + " of a BIN file header.";
        throw ETransReadHeaderFailed();
    }
    // The header's content is not checked: any 256 bytes will do.
    bytesLeft_ = bytesLeftInStream(in_);
    if (bytesLeft_ < 0)
        bytesLeft_ = std::numeric_limits<std::int64_t>::max();
}

template <class T> bool BinSectionSource<T>::nextSection(BinSectionHeader& header) {
    unsigned char bytes[layout::sectionHeaderSize];
    in_.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    const std::streamsize got = in_.gcount();
    if (got == 0)
        return false;
    sectionOffset_ = offset_;
    ++section_;
    offset_ += got;
    if (got != static_cast<std::streamsize>(sizeof bytes))
        stop("The file ends inside the header of " + sectionText() + ", at byte " + std::to_string(offset_) +
             ".");
    bytesLeft_ -= got;
    header.points = loadInt32LE(bytes + layout::pointsOffset);
    header.lines = loadInt32LE(bytes + layout::linesOffset);
    const char* name = reinterpret_cast<const char*>(bytes + layout::nameOffset);
    header.name.assign(name, strnlen(name, layout::nameReadSize));
    return true;
}

// The counts are weighed against the bytes left before anything is made, in 64-bit arithmetic: a damaged
// header cannot ask for more memory than the file could fill.
template <class T> void BinSectionSource<T>::checkSectionFits(const BinSectionHeader& header) {
    if (header.points < 0)
        stop("The header of " + sectionText() + " gives a negative number of points per line (" +
             std::to_string(header.points) + ").");
    // Both counts are below 2^31, so their product fits; the byte count of it might not.
    const std::int64_t records = std::int64_t(header.points) * std::int64_t(header.lines);
    if (records > bytesLeft_ / std::int64_t(layout::recordSize))
        stop("The header of " + sectionText() + " announces " + std::to_string(header.lines) + " lines of " +
             std::to_string(header.points) + " points, more than the " + std::to_string(bytesLeft_) +
             " bytes after it hold.");
}

template <class T> void BinSectionSource<T>::stop(const std::string& reason) {
    stopReason_ = reason;
    throw ETransReadScanSectionFailed();
}

template <class T> std::string BinSectionSource<T>::sectionText() const {
    return "section " + std::to_string(section_) + " (its header at byte " + std::to_string(sectionOffset_) + ")";
}

template <class T>
std::unique_ptr<_ScanSurface<T>> BinSectionSource<T>::readSurface(const BinSectionHeader& header) {
    checkSectionFits(header);
    // Without points the lines hold nothing: the surface stays without frames and reserves no room.
    const unsigned room = header.points > 0 ? static_cast<unsigned>(header.lines) : 0u;
    auto surface = std::make_unique<_ScanSurface<T>>(room);
    surface->complete = 0;
    if (header.points > 0) {
        for (std::int32_t line = 0; line < header.lines; ++line)
            readLineInto(*surface, static_cast<std::size_t>(header.points), line + 1);
    }
    surface->complete = 1;
    return surface;
}

// One line of P records becomes one frame whose line holds the records of quality 100 and above, in order.
template <class T>
void BinSectionSource<T>::readLineInto(_ScanSurface<T>& surface, std::size_t points, std::int32_t lineNumber) {
    const std::size_t bytes = points * layout::recordSize;
    records_.resize(bytes);
    in_.read(reinterpret_cast<char*>(records_.data()), static_cast<std::streamsize>(bytes));
    offset_ += in_.gcount();
    if (static_cast<std::size_t>(in_.gcount()) != bytes)
        stop("The file ends inside line " + std::to_string(lineNumber) + " of " + sectionText() + ", at byte " +
             std::to_string(offset_) + ".");
    bytesLeft_ -= static_cast<std::int64_t>(bytes);

    const unsigned char* record = records_.data();
    unsigned accepted = 0;
    for (std::size_t i = 0; i < points; ++i)
        accepted +=
            loadInt32LE(record + i * layout::recordSize + layout::qualityOffset) >= layout::acceptedQuality;

    // Built at once with the accepted points: the same line as P points with the rejected ones deleted.
    // Their slots come from the pool in one step.
    auto line = std::make_unique<_ScanLine<T>>(0u);
    line->points.reserve(accepted);
    slots_.resize(accepted);
    ScanPointPool::allocateRun(sizeof(_ScanPoint<T>), accepted, slots_.data());
    std::size_t next = 0;
    for (std::size_t i = 0; i < points; ++i, record += layout::recordSize) {
        if (loadInt32LE(record + layout::qualityOffset) < layout::acceptedQuality)
            continue;
        line->points.push_back(::new (slots_[next++]) _ScanPoint<T>(
            T(loadInt32LE(record)), T(loadInt32LE(record + 4)), T(loadInt32LE(record + 8))));
    }
    line->IsRectified = true;

    auto frame = std::make_unique<_ScanFrame<T>>();
    frame->setScanLine(line.release());
    frame->getSync()->setState(POSITIONED);
    surface.addFrame(frame.get());
    frame.release();
}

template <class T> void appendSurface(_ScanSet<T>& set, std::unique_ptr<_ScanSurface<T>> surface) {
    set.surfaces.push_back(surface.get());
    surface.release();
}

} // namespace

template <class T> _ScanSet<T>* _TransBinType3Reader<T>::read(const std::string& path) {
    this->stopReason_.clear();
    BinSectionSource<T> source(path, this->stopReason_);
    auto set = std::make_unique<_ScanSet<T>>(0);
    BinSectionHeader header;
    while (source.nextSection(header)) {
        if (header.lines < 1)
            continue;
        this->sectionNames_.push_back(header.name);
        appendSurface(*set, source.readSurface(header));
    }
    return set.release();
}

template <class T> void _TransBinType3Reader<T>::read(const std::string& path, ScanSetList<T>& sets) {
    this->stopReason_.clear();
    BinSectionSource<T> source(path, this->stopReason_);
    PendingScanSets<T> read;
    BinSectionHeader header;
    while (source.nextSection(header)) {
        if (header.lines < 1)
            continue;
        auto set = std::make_unique<_ScanSet<T>>(0);
        appendSurface(*set, source.readSurface(header));
        read.append(std::move(set));
    }
    read.handOverTo(sets);
}

template class _TransBinType3Reader<double>;

} // namespace ZELM
