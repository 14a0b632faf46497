#include "app/document_loaders.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "app/edit_property.h"
#include "app/scan_set_element.h"
#include "app/spot_finder.h"
#include "app/text_window.h"
#include "core/bin_reader.h"
#include "core/scan_cursor.h"
#include "core/trans_reader.h"
#include "errors/rv_exception.h"

using namespace ZELM;

namespace {

using Set = _ScanSet<double>;
using Surface = _ScanSurface<double>;
using Frame = _ScanFrame<double>;
using Line = _ScanLine<double>;
using Point = _ScanPoint<double>;

constexpr double MILLIMETRE = 1000.0;

// Every loader opens through ScanFileInput, so a missing file (or a folder) raises ETransFileOpenFailed
// rather than loading as nothing.

// ---- building the structure ----------------------------------------------------------------------

// A frame with the default index, state and transform holding a new empty line.
std::unique_ptr<Frame> newFrameWithLine() {
    auto frame = std::make_unique<Frame>();
    frame->setScanLine(new Line(0));
    return frame;
}

void appendFrame(Surface& surface, std::unique_ptr<Frame> frame) {
    surface.addFrame(frame.get());
    frame.release();
}

void appendPoint(Line& line, double x, double y, double z) {
    std::unique_ptr<Point> point(new Point(x, y, z));
    line.points.push_back(point.get());
    point.release();
}

// A set of one surface; the loaders fill the surface and then hand the set over with appendSet.
std::unique_ptr<Set> newSetWithSurface() {
    auto set = std::make_unique<Set>();
    set->surfaces.reserve(1);
    set->surfaces.push_back(new Surface(0));
    return set;
}

void appendSet(DocumentScanSets& sets, std::unique_ptr<Set> set) {
    sets.push_back(set.get());
    set.release();
}

// ---- text input ----------------------------------------------------------------------------------

// Lines of XYZ and ASC files: at most this many characters, a longer line coming back in pieces.
constexpr std::size_t LONGEST_LINE = 127;
// A word of a DAT or TFM file longer than this is not a number.
constexpr std::size_t LONGEST_NUMBER = 1024;

// Reads a number at `at` as the C library's "%lf" does (leading white space and sign allowed);
// false when there is none. NaN, infinity and numbers beyond the double range are no measurements:
// they raise EScanPointBadRead, so that a file holding one loads nothing.
bool parseNumber(const char*& at, const char* end, double& value) {
    while (at != end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const char* start = at;
    if (start != end && *start == '+')
        ++start;
    const auto [next, error] = std::from_chars(start, end, value);
    if (error == std::errc::result_out_of_range)
        throw EScanPointBadRead();
    if (error != std::errc())
        return false;
    if (!std::isfinite(value)) {
        // "inf" at the start of a word such as "info" is a word, not a number.
        if (next != end && !std::isspace(static_cast<unsigned char>(*next)) && *next != ';' && *next != ',')
            return false;
        throw EScanPointBadRead();
    }
    at = next;
    return true;
}

// Millimetres to micrometres; a value that overflows on the way is refused like NaN.
double micrometres(double millimetres) {
    const double value = millimetres * MILLIMETRE;
    if (!std::isfinite(value))
        throw EScanPointBadRead();
    return value;
}

// Three numbers separated by `separator`: the x, y and z of a point line.
bool parseThree(std::string_view line, char separator, double (&xyz)[3]) {
    const char* at = line.data();
    const char* end = at + line.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != separator)
                return false;
            ++at;
        }
        if (!parseNumber(at, end, xyz[i]))
            return false;
    }
    return true;
}

// Whitespace-separated numbers of a text file, read until the end or the first word that is not a number.
class NumberReader {
public:
    explicit NumberReader(std::istream& in) : text_(in) {}

    bool next(double& value) {
        std::string_view word;
        if (!text_.word(LONGEST_NUMBER, word))
            return false;
        const char* at = word.data();
        const char* end = at + word.size();
        // A word that only starts like a number is none.
        return parseNumber(at, end, value) && at == end;
    }

    // The numbers of the next record: how many of its N were read, N when all were.
    template <std::size_t N> std::size_t next(double (&record)[N]) {
        inRecord_ = 0;
        while (inRecord_ < N && next(record[inRecord_]))
            ++inRecord_;
        return inRecord_;
    }

    // How many numbers of the last record were read, also when one of them raised its error.
    std::size_t readInRecord() const { return inRecord_; }

    // After a record came back short: whether the text had ended rather than held a word that is no number.
    bool atEnd() { return text_.atEnd(); }

private:
    TextWindow text_;
    std::size_t inRecord_ = 0;
};

// ---- telling where reading stopped ----------------------------------------------------------------

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

constexpr char NO_MEASUREMENT[] = " holds a number that is not finite or too large to be a measurement.";

// The text lines that a loader passed over: how many, and the first.
class PassedLines {
public:
    // Counts the line once, however many pieces of it come.
    void add(std::size_t line) {
        if (count_ > 0 && line == last_)
            return;
        if (count_ == 0)
            first_ = line;
        last_ = line;
        ++count_;
    }

    // "Read 3 points; passed over 2 lines that are not points, the first at line 4."
    void tell(LoaderHost& host, std::size_t points, const char* isWhat, const char* areWhat) const {
        if (count_ == 0)
            return;
        host.tellStop("Read " + counted(points, "point", "points") + "; passed over " +
                      (count_ == 1 ? "1 line that is " + std::string(isWhat) + ", line "
                                   : std::to_string(count_) + " lines that are " + areWhat + ", the first at line ") +
                      std::to_string(first_) + ".");
    }

private:
    std::size_t count_ = 0;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// Only white space: an empty line is no unreadable one.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// Numbers a physical line, whatever pieces TextWindow cuts it into.
class LineNumbers {
public:
    std::size_t current() const { return line_; }
    void after(std::string_view piece) { line_ += !piece.empty() && piece.back() == '\n'; }

private:
    std::size_t line_ = 1;
};

// ---- images --------------------------------------------------------------------------------------

struct BoxField {
    const char* label;
    int value;
    int upper;
};

struct ImageFormat {
    int rowBytes;
    int columns; // used bytes of a row
    int rows;    // most rows read
    BoxField top, left, bottom, right;
};

const ImageFormat RAW_FORMAT{
    648, 648, 494, {"Top", 10, 481}, {"Left", 10, 647}, {"Bottom", 481, 481}, {"Right", 647, 647}};
const ImageFormat IMG_FORMAT{
    1024, 768, 482, {"Top", 150, 481}, {"Left", 280, 767}, {"Bottom", 350, 481}, {"Right", 600, 767}};

// The values as they stand after the dialog are used however it ends: the defaults after Cancel.
ProcessingBox askProcessingBox(const ImageFormat& format, LoaderHost& host) {
    ProcessingBox box{format.left.value, format.top.value, format.right.value, format.bottom.value};
    CEditProperty(host.userInterface())
        .editValues("Processing Box Settings",
                    {{format.top.label, "", &box.top, 0, format.top.upper},
                     {format.left.label, "", &box.left, 0, format.left.upper},
                     {format.bottom.label, "", &box.bottom, 0, format.bottom.upper},
                     {format.right.label, "", &box.right, 0, format.right.upper}});
    return box;
}

// The used columns of every row; bytes the file does not hold stay 0. `bytes` is how many were read.
std::vector<unsigned char> readImage(std::istream& in, const ImageFormat& format, std::int64_t& bytes) {
    std::vector<unsigned char> image(static_cast<std::size_t>(format.rows) * format.columns, 0);
    std::vector<char> row(format.rowBytes);
    bytes = 0;
    for (int r = 0; r < format.rows && in; ++r) {
        in.read(row.data(), format.rowBytes);
        bytes += in.gcount();
        const auto got = std::min<std::streamsize>(in.gcount(), format.columns);
        std::copy_n(row.data(), got, reinterpret_cast<char*>(image.data()) + std::size_t(r) * format.columns);
    }
    return image;
}

// A pixel of the box that the file does not hold has no value: such a file is refused rather than shown
// with black in its place, which the spot finder would measure as a spot.
void checkImageHoldsBox(std::int64_t bytes, const ImageFormat& format, const ProcessingBox& box,
                        LoaderHost& host) {
    if (box.left > box.right)
        return;
    for (int r = box.top; r <= box.bottom; ++r) {
        const std::int64_t rowStart = std::int64_t(r) * format.rowBytes;
        if (rowStart + box.right < bytes)
            continue;
        const std::int64_t column = std::max<std::int64_t>(box.left, bytes - rowStart);
        host.tellStop("The file holds " + std::to_string(bytes) + " bytes: the box's pixel at row " +
                      std::to_string(r) + ", column " + std::to_string(column) + " (byte " +
                      std::to_string(rowStart + column) + ") is missing.");
        throw ETransReadScanSectionFailed();
    }
}

// One frame per row of the box, one point per column: (row, column, grey value).
std::unique_ptr<Set> imageScanSet(const std::vector<unsigned char>& image, int columns,
                                  const ProcessingBox& box) {
    auto set = newSetWithSurface();
    Surface& surface = *set->surfaces.front();
    for (int r = box.top; r <= box.bottom; ++r) {
        auto frame = newFrameWithLine();
        Line& line = *frame->getScanLine();
        if (box.right >= box.left)
            line.points.reserve(std::size_t(box.right - box.left + 1));
        for (int c = box.left; c <= box.right; ++c)
            line.points.push_back(new Point(r, c, image[std::size_t(r) * columns + c]));
        appendFrame(surface, std::move(frame));
    }
    surface.complete = 1;
    return set;
}

SpotHistogram boxHistogram(const std::vector<unsigned char>& image, int columns, const ProcessingBox& box) {
    SpotHistogram histogram{};
    for (int r = box.top; r <= box.bottom; ++r)
        for (int c = box.left; c <= box.right; ++c)
            ++histogram[image[std::size_t(r) * columns + c]];
    return histogram;
}

// ---- XYZ -----------------------------------------------------------------------------------------

bool isMarkerLine(std::string_view line) {
    return (!line.empty() && line[0] == 'L') || (line.size() >= 3 && line[1] == 'L' && line[2] == 'H');
}

// The frames of an XYZ file: a marker opens a frame when none is open and closes it at every 500th
// line; a point needs a current line and opens a frame when there is none yet.
class XyzFrames {
public:
    explicit XyzFrames(Surface& surface) : surface_(surface) {}

    void marker(unsigned lineCount) {
        if (!open_)
            openFrame();
        if (lineCount % 500 == 0)
            closeFrame(); // the current line stays current
    }

    void point(double x, double y, double z) {
        if (current_ == nullptr)
            openFrame();
        appendPoint(*current_, x, y, z);
    }

    void finish() {
        if (open_)
            closeFrame();
    }

private:
    void openFrame() {
        open_ = newFrameWithLine();
        current_ = open_->getScanLine();
    }
    void closeFrame() { appendFrame(surface_, std::move(open_)); }

    Surface& surface_;
    std::unique_ptr<Frame> open_;
    Line* current_ = nullptr; // owned by the open frame or by one already appended
};

// ---- ASC -----------------------------------------------------------------------------------------

class AscFrames {
public:
    explicit AscFrames(Surface& surface) : surface_(surface) {}

    void point(const MathVector& p) {
        if (!open_)
            open_ = newFrameWithLine();
        Line& line = *open_->getScanLine();
        if ((p - previous_).length() > MAX_STEP || line.points.size() >= MAX_POINTS) {
            appendFrame(surface_, std::move(open_));
            open_ = newFrameWithLine();
        }
        appendPoint(*open_->getScanLine(), p.x, p.y, p.z);
        previous_ = p;
    }

    // A file without a readable point leaves the surface without frames.
    void finish() {
        if (open_)
            appendFrame(surface_, std::move(open_));
    }

private:
    static constexpr double MAX_STEP = 8000.0;
    static constexpr std::size_t MAX_POINTS = 1000;

    Surface& surface_;
    std::unique_ptr<Frame> open_;
    MathVector previous_; // the origin before the first point
};

// ---- TFM -----------------------------------------------------------------------------------------

class PointTransformer {
public:
    explicit PointTransformer(const MathMatrix& transform) : transform_(transform) {}

    // R p + T without any test of the rotation.
    void applyTransformToPoint(ScanCursor& cursor) {
        _GeoPoint<double>& p = cursor.point->position();
        p.setCoordinates(transform_.apply(p.getCoordinates()));
    }

private:
    const MathMatrix& transform_;
};

} // namespace

void loadBinFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    _TransBinType3Reader<double> reader;
    try {
        reader.read(path, sets);
    } catch (const ETransException&) {
        if (!reader.stopReason().empty())
            host.tellStop(reader.stopReason());
        throw;
    }
    host.setProgress(50);
}

void loadRawFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, true);
    std::istream& in = file.stream();
    const ProcessingBox box = askProcessingBox(RAW_FORMAT, host);
    std::int64_t bytes = 0;
    const std::vector<unsigned char> image = readImage(in, RAW_FORMAT, bytes);
    checkImageHoldsBox(bytes, RAW_FORMAT, box, host);
    appendSet(sets, imageScanSet(image, RAW_FORMAT.columns, box));
}

void loadImgFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, true);
    std::istream& in = file.stream();
    const ProcessingBox box = askProcessingBox(IMG_FORMAT, host);
    std::int64_t bytes = 0;
    const std::vector<unsigned char> image = readImage(in, IMG_FORMAT, bytes);
    checkImageHoldsBox(bytes, IMG_FORMAT, box, host);
    _findSpot(host, image.data(), boxHistogram(image, IMG_FORMAT.columns, box), box);
    appendSet(sets, imageScanSet(image, IMG_FORMAT.columns, box));
}

// Save writes one element per set: every element of the file is read, and a damaged one anywhere adds no
// set at all. What follows the last element and is no element (a comment, an end-of-file mark) is left.
void loadXmlFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    std::vector<std::unique_ptr<Set>> read;
    const std::int64_t size = bytesLeftInStream(in);
    std::int64_t start = 0;
    try {
        do {
            start = stopOffset(in);
            read.push_back(readScanSetElement(in));
        } while (scanSetElementFollows(in));
    } catch (const ERVException& error) {
        // The element readers may leave the stream unflagged at its end: the offset tells.
        const bool ended = in.eof();
        const std::int64_t at = stopOffset(in);
        host.tellStop(scanSetStopReason(error, ended || at == size, read.size() + 1, start, at));
        throw;
    }
    host.setProgress(50);
    for (std::unique_ptr<Set>& set : read)
        appendSet(sets, std::move(set));
}

void loadDatFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    auto set = newSetWithSurface();
    auto frame = newFrameWithLine();
    Line& line = *frame->getScanLine();
    NumberReader numbers(in);
    double record[9];
    // The tags wait for the whole file: a damaged record further on must leave no tag behind.
    std::vector<MeasuredPoint> tags;
    std::size_t got = 0;
    try {
        while ((got = numbers.next(record)) == std::size(record)) {
            appendPoint(line, record[0], record[1], record[2]);
            tags.emplace_back(_GeoPoint<double>(record[0], record[1], record[2]),
                              MathVector(record[6], record[7], record[8]));
        }
    } catch (const EScanPointBadRead&) {
        host.tellStop("Record " + std::to_string(tags.size() + 1) + NO_MEASUREMENT);
        throw;
    }
    // Reading stops at the first record that is not nine numbers; the records before it are kept.
    const std::string read = "Read " + counted(tags.size(), "point", "points") + "; ";
    const std::string record1 = "record " + std::to_string(tags.size() + 1);
    if (!numbers.atEnd())
        host.tellStop(read + "reading stopped at " + record1 + ", which is not nine numbers.");
    else if (got > 0)
        host.tellStop(read + "the file ends inside " + record1 + ", after " + counted(got, "number", "numbers") +
                      " of its nine.");
    for (const MeasuredPoint& tag : tags)
        host.addPointTag(tag);
    Surface& surface = *set->surfaces.front();
    appendFrame(surface, std::move(frame));
    surface.complete = 1;
    appendSet(sets, std::move(set));
}

void loadXyzFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    auto set = newSetWithSurface();
    Surface& surface = *set->surfaces.front();
    XyzFrames frames(surface);
    unsigned lineCount = 0;
    std::size_t points = 0;
    LineNumbers number;
    PassedLines passed;
    TextWindow lines(in);
    std::string_view text;
    try {
        while (lines.line(LONGEST_LINE, text)) {
            double xyz[3];
            if (isMarkerLine(text)) {
                frames.marker(lineCount);
            } else if (parseThree(text, ';', xyz)) {
                frames.point(micrometres(xyz[0]), micrometres(xyz[1]), micrometres(xyz[2]));
                ++points;
            } else if (!isBlank(text)) {
                passed.add(number.current());
            }
            number.after(text);
            ++lineCount;
            if (lineCount % 30 == 0)
                host.setProgress(int(lineCount % 100));
        }
    } catch (const EScanPointBadRead&) {
        host.tellStop("Line " + std::to_string(number.current()) + NO_MEASUREMENT);
        throw;
    }
    frames.finish();
    surface.complete = 1;
    passed.tell(host, points, "neither a point nor a marker", "neither points nor markers");
    appendSet(sets, std::move(set));
}

void loadAscFile(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    auto set = newSetWithSurface();
    Surface& surface = *set->surfaces.front();
    AscFrames frames(surface);
    unsigned pointCount = 0;
    LineNumbers number;
    PassedLines passed;
    TextWindow lines(in);
    std::string_view text;
    if (lines.line(LONGEST_LINE, text)) // the first line is a title
        number.after(text);
    try {
        while (lines.line(LONGEST_LINE, text)) {
            double xyz[3];
            if (parseThree(text, ',', xyz)) {
                frames.point(MathVector(micrometres(xyz[0]), micrometres(xyz[1]), micrometres(xyz[2])));
                ++pointCount;
                if (pointCount % 30 == 0)
                    host.setProgress(int(pointCount % 100));
            } else if (!isBlank(text)) {
                passed.add(number.current());
            }
            number.after(text);
        }
    } catch (const EScanPointBadRead&) {
        host.tellStop("Line " + std::to_string(number.current()) + NO_MEASUREMENT);
        throw;
    }
    frames.finish();
    surface.complete = 1;
    passed.tell(host, pointCount, "not a point", "not points");
    appendSet(sets, std::move(set));
}

void loadTfmFile(const std::string& path, DocumentScanSets& sets, MathMatrix& transform, LoaderHost& host) {
    ScanFileInput file(path, false);
    std::istream& in = file.stream();
    NumberReader numbers(in);
    // Read into a temporary so that a short or damaged file leaves the transform and the points alone.
    double values[12];
    try {
        const std::size_t got = numbers.next(values);
        if (got < std::size(values)) {
            host.tellStop(numbers.atEnd() ? "The file holds " + counted(got, "number", "numbers") +
                                                ", fewer than the twelve of a transform."
                                          : "Number " + std::to_string(got + 1) + " of the twelve is not a number.");
            throw ETransReadHeaderFailed();
        }
        values[3] = micrometres(values[3]);
        values[7] = micrometres(values[7]);
        values[11] = micrometres(values[11]);
    } catch (const EScanPointBadRead&) {
        // The translations are scaled once all twelve are read: one of them is the number too large.
        const std::size_t got = numbers.readInRecord();
        const std::size_t bad = got < std::size(values) ? got + 1 : 0;
        host.tellStop(bad > 0 ? "Number " + std::to_string(bad) + " of the twelve" + NO_MEASUREMENT
                              : std::string("A translation is too large to be a measurement in micrometres."));
        throw ETransReadHeaderFailed();
    }
    MathMatrix read(values[0], values[1], values[2], values[4], values[5], values[6], values[8], values[9],
                    values[10], MathVector(values[3], values[7], values[11]));
    transform = read;
    PointTransformer transformer(transform);
    ScanCursor cursor;
    const ScanPointCallback callback(transformer, &PointTransformer::applyTransformToPoint);
    for (Set* set : sets)
        set->forEachPoint(callback, cursor);
}
