#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "errors/rv_exception.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"

namespace ZELM {

// The caller's list of scan sets: readers append to it (the list then owns the sets), writers walk it.
template <class T> using ScanSetList = std::list<_ScanSet<T>*>;

// A scan file open for binary or text input, with a read buffer large enough that the readers' record
// and block reads cost few system calls.
class ScanFileInput {
public:
    // A missing file, one that is not a regular file (a folder, FIFO or device: opening a FIFO would wait
    // for a writer) or one that cannot be read raises ETransFileOpenFailed.
    ScanFileInput(const std::string& path, bool binary);
    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    std::istream& stream() { return stream_; }

    static constexpr std::size_t bufferSize = std::size_t(1) << 16;

private:
    std::unique_ptr<char[]> buffer_;
    std::ifstream stream_;
};

// Bytes between the read position and the end of the stream, or -1 when the stream cannot tell.
std::int64_t bytesLeftInStream(std::istream& in);

// The byte offset of the read position, also after a read that failed at the end of the file; -1 when
// the stream cannot tell. Clears the stream's failure state: for telling where reading stopped.
std::int64_t stopOffset(std::istream& in);

// Reads exactly n bytes into buf. Memory grows with the bytes that actually arrive, so a count that a
// damaged file announces never sizes an allocation by itself. False when the stream ends first.
bool readExactly(std::istream& in, std::vector<unsigned char>& buf, std::uint64_t n);

// The sets read from one file, handed to the caller's list only once the whole file has been read: a
// file that fails part-way adds nothing.
template <class T> class PendingScanSets {
public:
    PendingScanSets() = default;
    PendingScanSets(const PendingScanSets&) = delete;
    PendingScanSets& operator=(const PendingScanSets&) = delete;
    ~PendingScanSets() {
        for (_ScanSet<T>* set : sets_)
            delete set;
    }

    ScanSetList<T>& list() { return sets_; }
    void append(std::unique_ptr<_ScanSet<T>> set) {
        sets_.push_back(set.get());
        set.release();
    }
    void handOverTo(ScanSetList<T>& to) { to.splice(to.end(), sets_); }

private:
    ScanSetList<T> sets_;
};

// Base of the scan-file readers. Every reader holds a list of section names; only the BIN reader fills it.
template <class T> class _TransReader {
public:
    // A new set owned by the caller.
    virtual _ScanSet<T>* read(const std::string& path) = 0;
    // Appends new sets to the caller's list, which then owns them.
    virtual void read(const std::string& path, ScanSetList<T>& sets) = 0;

    std::list<std::string>& sectionNames() { return sectionNames_; }
    const std::list<std::string>& sectionNames() const { return sectionNames_; }

    // Why the last read stopped short, as one plain sentence that names the place (byte, line, section
    // or pass); empty when nothing stopped it. The errors themselves carry class names alone.
    const std::string& stopReason() const { return stopReason_; }

protected:
    _TransReader() = default;
    _TransReader(const _TransReader&) = default;
    _TransReader& operator=(const _TransReader&) = default;
    ~_TransReader() = default; // not virtual: a reader is never deleted through this base

    // The pass loop shared by the Lumora readers: every announced pass must be there, so a pass that
    // fails raises ETransReadScanSectionFailed; any other error becomes ETransFileOpenFailed. `take`
    // receives each surface read.
    template <class ReadPass, class Take>
    static void readPasses(std::uint64_t passCount, ReadPass readPass, Take take);

    // A Take for readPasses that makes every pass a scan set of its own.
    static auto eachPassAsSet(PendingScanSets<T>& sets) {
        return [&sets](std::unique_ptr<_ScanSurface<T>> surface) {
            auto set = std::make_unique<_ScanSet<T>>(0);
            set->surfaces.push_back(surface.get());
            surface.release();
            sets.append(std::move(set));
        };
    }

    std::list<std::string> sectionNames_;
    std::string stopReason_;
};

template <class T>
template <class ReadPass, class Take>
void _TransReader<T>::readPasses(std::uint64_t passCount, ReadPass readPass, Take take) {
    for (std::uint64_t pass = 0; pass < passCount; ++pass) {
        std::unique_ptr<_ScanSurface<T>> surface(readPass());
        try {
            take(std::move(surface));
        } catch (...) {
            throw ETransFileOpenFailed();
        }
    }
}

} // namespace ZELM
