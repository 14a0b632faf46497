#include "core/lml_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "platform/zelmscan/lm_scan_frame_info.h"

namespace ZELM {

namespace {

constexpr std::size_t headerLineRest = 256;
// No field of the format is longer than a number or a word: a longer run (a file of NULs, which are no
// separators) is refused after this many bytes rather than collected into memory.
constexpr std::size_t longestField = 256;

} // namespace

std::string LmlPlace::describe(const std::string& part) const {
    const std::string at = std::to_string(line);
    switch (fault) {
    case Fault::Ended:
        return "The file ends inside " + part + ", at line " + at + ".";
    case Fault::Overlong:
        return "Line " + at + " (in " + part + ") holds a field longer than " + std::to_string(longestField) +
               " characters, which no LML field is.";
    case Fault::NotANumber:
        return "Line " + at + " (in " + part + ") holds a field that is not the number expected there, or not a finite one.";
    case Fault::TooLarge:
        return "Line " + at + " (in " + part + ") holds a coordinate too large to be a measurement.";
    case Fault::None:
        break;
    }
    return "The file cannot be read past line " + at + " (in " + part + ").";
}

namespace {

bool isFieldSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// White-space separated fields taken straight from the stream's buffer and parsed in the C locale, without
// an allocation per field. A field that is missing, too long or does not parse throws
// ETransReadScanSectionFailed, after telling `place` what was wrong; `place` also counts the lines.
class LmlFields {
public:
    LmlFields(std::istream& in, std::string& field, LmlPlace& place)
        : in_(in), buffer_(*in.rdbuf()), field_(field), place_(place) {}

    std::string_view word() {
        using traits = std::streambuf::traits_type;
        int c = buffer_.sgetc();
        while (c != traits::eof() && isFieldSeparator(c)) {
            place_.line += c == '\n';
            c = buffer_.snextc();
        }
        field_.clear();
        while (c != traits::eof() && !isFieldSeparator(c)) {
            if (field_.size() == longestField)
                fail(LmlPlace::Fault::Overlong);
            field_.push_back(traits::to_char_type(c));
            c = buffer_.snextc();
        }
        if (c == traits::eof())
            in_.setstate(std::ios::eofbit);
        if (field_.empty())
            fail(LmlPlace::Fault::Ended);
        return field_;
    }

    template <class Integer> Integer integer() {
        const std::string_view text = word();
        Integer value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size())
            fail(LmlPlace::Fault::NotANumber);
        return value;
    }

    // A finite decimal number; like stream extraction, a leading plus sign is accepted and "nan" is not.
    double real() {
        const std::string_view text = word();
        const char* first = text.data();
        const char* last = first + text.size();
        if (*first == '+' && last - first > 1 && first[1] != '-')
            ++first;
        double value = 0.0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || end != last || !std::isfinite(value))
            fail(LmlPlace::Fault::NotANumber);
        return value;
    }

    // Skips at most `limit` characters, up to and including the next line end.
    void skipLine(std::size_t limit) {
        using traits = std::streambuf::traits_type;
        for (std::size_t i = 0; i < limit; ++i) {
            const int c = buffer_.sbumpc();
            if (c == traits::eof()) {
                in_.setstate(std::ios::eofbit);
                return;
            }
            if (c == '\n') {
                ++place_.line;
                return;
            }
        }
    }

    [[noreturn]] void fail(LmlPlace::Fault fault) {
        place_.fault = fault;
        throw ETransReadScanSectionFailed();
    }

private:
    std::istream& in_;
    std::streambuf& buffer_;
    std::string& field_;
    LmlPlace& place_;
};

// A coordinate that overflows once scaled is as damaged as one that is not a number.
template <class T> T finiteProduct(double value, T factor, LmlFields& fields) {
    const T product = T(value) * factor;
    if (!std::isfinite(product))
        fields.fail(LmlPlace::Fault::TooLarge);
    return product;
}

struct LMLFileHeader {
    std::uint64_t passes = 0;
    double scale = 1.0;
};

// A header line without a readable pass count and scale does not make an LML file; a field longer than
// any the format has is refused as damaged text wherever it stands.
LMLFileHeader readFileHeader(std::istream& in, std::string& field, LmlPlace& place, std::string& stopReason) {
    LmlFields fields(in, field, place);
    try {
        LMLFileHeader header;
        header.passes = fields.integer<unsigned>();
        header.scale = fields.real();
        fields.skipLine(headerLineRest);
        return header;
    } catch (const ETransReadScanSectionFailed&) {
        stopReason = place.describe("the file header");
        if (place.fault == LmlPlace::Fault::Overlong)
            throw;
        throw ETransFileOpenFailed();
    }
}

// The next frame line and its point lines; null for a frame without points. The coordinates are parsed
// into a buffer first, which grows with the text actually read, then become the line's points.
template <class T>
std::unique_ptr<_ScanFrame<T>> readFrame(LmlFields& fields, std::vector<double>& coordinates, T factor) {
    const std::string name(fields.word());
    const int frameNumber = fields.integer<int>();
    const unsigned count = fields.integer<unsigned>();
    const int frameValue = fields.integer<int>();
    fields.integer<unsigned>(); // not read by the format
    double values[6];
    for (double& value : values)
        value = fields.real();
    if (count == 0)
        return nullptr;

    coordinates.clear();
    for (unsigned i = 0; i < count; ++i) {
        coordinates.push_back(fields.real());
        coordinates.push_back(fields.real());
        coordinates.push_back(fields.real());
    }
    auto line = std::make_unique<_ScanLine<T>>(0u);
    line->points.reserve(count);
    const double* c = coordinates.data();
    for (unsigned i = 0; i < count; ++i, c += 3)
        line->points.push_back(new _ScanPoint<T>(finiteProduct(c[0], factor, fields),
                                                 finiteProduct(c[1], factor, fields),
                                                 finiteProduct(c[2], factor, fields)));

    auto frame = std::make_unique<_ScanFrame<T>>();
    frame->setScanLine(line.release());
    frame->addItem(new LMScanFrameInfo(name, frameNumber, static_cast<int>(count), frameValue, values[0],
                                       values[1], values[2], values[3], values[4], values[5]));
    return frame;
}

} // namespace

template <class T> _ScanSet<T>* _TransLMLReader<T>::read(const std::string& path) {
    startReading();
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    const LMLFileHeader header = readFileHeader(in, field_, place_, this->stopReason_);
    auto set = std::make_unique<_ScanSet<T>>(0);
    this->readPasses(
        header.passes, [&] { return readScanPass(in, header.scale); },
        [&](std::unique_ptr<_ScanSurface<T>> surface) {
            set->surfaces.push_back(surface.get());
            surface.release();
        });
    return set.release();
}

template <class T> void _TransLMLReader<T>::read(const std::string& path, ScanSetList<T>& sets) {
    startReading();
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    const LMLFileHeader header = readFileHeader(in, field_, place_, this->stopReason_);
    PendingScanSets<T> read;
    this->readPasses(
        header.passes, [&] { return readScanPass(in, header.scale); }, this->eachPassAsSet(read));
    read.handOverTo(sets);
}

template <class T> void _TransLMLReader<T>::startReading() {
    this->stopReason_.clear();
    place_ = LmlPlace();
    passesRead_ = 0;
}

template <class T> _ScanSurface<T>* _TransLMLReader<T>::readScanPass(std::istream& in, double scale) {
    const std::string pass = "pass " + std::to_string(++passesRead_);
    place_.fault = LmlPlace::Fault::None;
    try {
        return readPass(in, scale).release();
    } catch (...) {
        this->stopReason_ = place_.describe(pass);
        throw ETransReadScanSectionFailed();
    }
}

template <class T>
std::unique_ptr<_ScanSurface<T>> _TransLMLReader<T>::readPass(std::istream& in, double scale) {
    const T factor = T(scale * 1000.0);
    LmlFields fields(in, field_, place_);
    fields.word(); // the pass name is not used
    const unsigned groups = fields.integer<unsigned>();
    const unsigned framesPerGroup = fields.integer<unsigned>();

    // Frames and points are stored as they are parsed: the counts of a damaged text never size memory.
    auto surface = std::make_unique<_ScanSurface<T>>(0u);
    surface->complete = 0;
    for (unsigned group = 0; group < groups; ++group) {
        fields.word(); // the group name; frames carry their own names
        for (unsigned f = 0; f < framesPerGroup; ++f) {
            std::unique_ptr<_ScanFrame<T>> frame = readFrame(fields, coordinates_, factor);
            if (frame == nullptr)
                continue;
            surface->addFrame(frame.get());
            frame.release();
        }
    }
    surface->complete = 1;
    return surface;
}

template class _TransLMLReader<double>;

} // namespace ZELM
