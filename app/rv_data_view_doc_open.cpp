// The Open command and the command-line open of the document.

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "app/document_loaders.h"
#include "app/loader_host.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/scan_file_kind.h"
#include "core/bin_reader.h"
#include "core/lmb_reader.h"
#include "core/lml_reader.h"
#include "core/scan_set.h"
#include "errors/rv_exception.h"

using namespace ZELM;

namespace {

// The Open command's order of extensions: the first found anywhere in the path wins.
constexpr std::array<ScanFileExtension, 10> OPEN_EXTENSIONS{{
    {".bin", ScanFileKind::Bin},
    {".raw", ScanFileKind::Raw},
    {".xml", ScanFileKind::Xml},
    {".dat", ScanFileKind::Dat},
    {".img", ScanFileKind::Img},
    {".lmb", ScanFileKind::Lmb},
    {".lml", ScanFileKind::Lml},
    {".xyz", ScanFileKind::Xyz},
    {".asc", ScanFileKind::Asc},
    {".tfm", ScanFileKind::Tfm},
}};

// The open-document operation reads the translator formats only.
constexpr std::array<ScanFileExtension, 3> DOCUMENT_EXTENSIONS{{
    {".bin", ScanFileKind::Bin},
    {".lml", ScanFileKind::Lml},
    {".lmb", ScanFileKind::Lmb},
}};

constexpr char FILE_OPEN_ERROR[] = "File Open Error";

// The document as the loaders see it; it keeps what the loader told of where reading stopped.
class DocumentLoaderHost : public LoaderHost {
public:
    explicit DocumentLoaderHost(CRVDataViewDoc& doc) : doc_(doc) {}
    UserInterface& userInterface() override { return doc_.ui(); }
    void setProgress(int position) override { doc_.setProgress(position); }
    void addPointTag(const MeasuredPoint& tag) override { doc_.addPointTag(tag); }
    void tellStop(const std::string& sentence) override { stop_ = sentence; }

    const std::string& stop() const { return stop_; }

private:
    CRVDataViewDoc& doc_;
    std::string stop_;
};

// Runs a translator's read, telling the host where the file stopped it when it fails.
template <class Reader, class Read> void readTelling(Reader& reader, LoaderHost& host, Read read) {
    try {
        read(reader);
    } catch (const ETransException&) {
        if (!reader.stopReason().empty())
            host.tellStop(reader.stopReason());
        throw;
    }
}

void loadLmb(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    _TransLMBReader<double> reader;
    readTelling(reader, host, [&](auto& r) { r.read(path, sets); });
    host.setProgress(50);
}

// One set for the whole file, one surface per pass.
void loadLml(const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    _TransLMLReader<double> reader;
    std::unique_ptr<_ScanSet<double>> set;
    readTelling(reader, host, [&](auto& r) { set.reset(r.read(path)); });
    sets.push_back(set.get());
    set.release();
    host.setProgress(50);
}

// The open-document operation's translators: one set per section or pass.
void loadTranslated(ScanFileKind kind, const std::string& path, DocumentScanSets& sets, LoaderHost& host) {
    switch (kind) {
    case ScanFileKind::Bin: {
        _TransBinType3Reader<double> reader;
        readTelling(reader, host, [&](auto& r) { r.read(path, sets); });
        break;
    }
    case ScanFileKind::Lml: {
        _TransLMLReader<double> reader;
        readTelling(reader, host, [&](auto& r) { r.read(path, sets); });
        break;
    }
    default: {
        _TransLMBReader<double> reader;
        readTelling(reader, host, [&](auto& r) { r.read(path, sets); });
        break;
    }
    }
}

using Loader = void (*)(const std::string&, DocumentScanSets&, LoaderHost&);

Loader loaderFor(ScanFileKind kind) {
    switch (kind) {
    case ScanFileKind::Bin:
        return loadBinFile;
    case ScanFileKind::Raw:
        return loadRawFile;
    case ScanFileKind::Xml:
        return loadXmlFile;
    case ScanFileKind::Dat:
        return loadDatFile;
    case ScanFileKind::Img:
        return loadImgFile;
    case ScanFileKind::Lmb:
        return loadLmb;
    case ScanFileKind::Lml:
        return loadLml;
    case ScanFileKind::Xyz:
        return loadXyzFile;
    case ScanFileKind::Asc:
        return loadAscFile;
    case ScanFileKind::Tfm:
        break;
    }
    return nullptr;
}

// The file first, so that the user knows which of several selected files failed.
void reportLoadError(UserInterface& ui, const std::string& path, const std::string& text) {
    ui.messageBox(path + ": " + text, FILE_OPEN_ERROR, MessageButtons::Ok);
}

// The plain sentence of why and where first, then the text of the error as it stands.
std::string reasonThen(const std::string& reason, const std::string& text) {
    return reason.empty() ? text : reason + "\n" + text;
}

// Why a path could not be opened at all, told from what the file system says of it now.
std::string whyNotOpened(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        return "It cannot be reached: " + error.message() + ".";
    if (!std::filesystem::exists(status))
        return "There is no file or folder of that name.";
    if (std::filesystem::is_directory(status))
        return "It is a folder, not a file.";
    if (!std::filesystem::is_regular_file(status))
        return "It is not a regular file but a pipe, device or socket, which is never read.";
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return "";
    }
    return "It cannot be read: " + std::string(std::strerror(errno)) + ".";
}

// What the loader told of the file, or failing that what the file system tells of the path.
std::string whyOpenFailed(const DocumentLoaderHost& host, const std::string& path) {
    return host.stop().empty() ? whyNotOpened(path) : host.stop();
}

// Deletes the sets after the first `kept` ones: what a failed file added.
void removeSetsAfter(DocumentScanSets& sets, std::size_t kept) {
    while (sets.size() > kept) {
        delete sets.back();
        sets.pop_back();
    }
}

// Deletes the first `count` sets: the old data once the new has come.
void removeFirstSets(DocumentScanSets& sets, std::size_t count) {
    for (; count > 0 && !sets.empty(); --count) {
        delete sets.front();
        sets.pop_front();
    }
}

// Whether one of the sets after the first `kept` holds a point.
bool addedAPoint(const DocumentScanSets& sets, std::size_t kept) {
    auto set = sets.begin();
    std::advance(set, kept);
    for (; set != sets.end(); ++set)
        for (const _ScanSurface<double>* surface : (*set)->surfaces)
            for (const _ScanFrame<double>* frame : surface->frames)
                if (frame->hasScanLine() && !frame->getScanLine()->points.empty())
                    return true;
    return false;
}

// A file that gives no point is no scan data: it is said so rather than shown as loaded.
constexpr char NO_SCAN_DATA[] = "no scan data found.";

// The open-document operation keeps to its three formats; the others are the Open command's.
constexpr char NOT_A_COMMAND_LINE_FORMAT[] =
    "Only BIN, LML and LMB files open from the command line; open this one with Open in the File menu.";

// Only a regular file can be read; a folder or a missing path is told as a file that cannot be opened,
// whatever its name.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

// The old data go only once a new file has loaded: an open that brings nothing leaves the document
// as it was.
void CRVDataViewDoc::OnFileOpen() {
    const std::vector<std::filesystem::path> paths = ui_.chooseFilesToOpen(openDialog_);
    if (paths.empty())
        return;
    const bool dispose =
        !scanSets_.empty() && ui_.messageBox("Dispose previous scan data?", kApplicationTitle,
                                             MessageButtons::YesNo) == MessageAnswer::Yes;
    if (!pointTags_.empty() &&
        ui_.messageBox("Clear point tags?", "Point Tag", MessageButtons::YesNo) == MessageAnswer::Yes)
        pointTags_.clear();
    const std::size_t old = scanSets_.size();
    bool loaded = false;
    beginProgress();
    for (const std::filesystem::path& path : paths)
        loaded = openScanFile(path.string()) || loaded;
    openDialog_.initialName = paths.back();
    if (dispose && loaded) {
        removeFirstSets(scanSets_, old);
        // The drawings of features found in the old data would float over the new.
        renderer_->clearFeatures();
    }
    // Also when the list is empty now: the view must not keep showing sets that have gone.
    showScanSets();
    ui_.updateAllViews();
    endProgress();
}

// One path of the Open command, under its own error handler; true when it loaded. A file that fails
// or gives no point takes back only what it added: the sets kept stay, and the title goes back to
// what is shown. Every box says first, in a plain sentence, what stopped the reading and where; a file
// read in part says how much was kept.
bool CRVDataViewDoc::openScanFile(const std::string& path) {
    writeLog("Loading scan data from " + ResultsLog::plainText(path) + "\r\n");
    const std::string titleBefore = frameTitle_;
    showFrameTitle(path);
    const std::optional<ScanFileKind> kind = findScanFileKind(path, OPEN_EXTENSIONS);
    if (!kind)
        return false;
    const std::size_t kept = scanSets_.size();
    DocumentLoaderHost host(*this);
    try {
        if (*kind == ScanFileKind::Tfm) {
            // A transform that cannot be read moves nothing.
            loadTfmFile(path, scanSets_, transform_, host);
            // Drawn features would stay where the points were.
            renderer_->clearFeatures();
            return true;
        }
        const Loader load = loaderFor(*kind);
        load(path, scanSets_, host);
        if (addedAPoint(scanSets_, kept)) {
            if (!host.stop().empty())
                ui_.messageBox(path + ": " + host.stop(), kApplicationTitle, MessageButtons::Ok);
            return true;
        }
        reportLoadError(ui_, path, reasonThen(host.stop(), NO_SCAN_DATA));
    } catch (const ETransFileOpenFailed&) {
        reportLoadError(ui_, path, reasonThen(whyOpenFailed(host, path), "File open failed."));
    } catch (const std::exception& error) {
        reportLoadError(ui_, path, reasonThen(host.stop(), error.what()));
    }
    removeSetsAfter(scanSets_, kept);
    showFrameTitle(titleBefore);
    return false;
}

void CRVDataViewDoc::showFrameTitle(const std::string& title) {
    frameTitle_ = title;
    ui_.setFrameTitle(title);
}

bool CRVDataViewDoc::OnOpenDocument(const std::string& path) {
    loadScanData(path);
    return true;
}

void CRVDataViewDoc::loadScanData(const std::string& path) {
    writeLog("Loading scan data from " + ResultsLog::plainText(path) + "\r\n");
    const std::string titleBefore = frameTitle_;
    showFrameTitle(path);
    const std::optional<ScanFileKind> kind = findScanFileKind(path, DOCUMENT_EXTENSIONS);
    const std::size_t kept = scanSets_.size();
    DocumentLoaderHost host(*this);
    try {
        if (!isRegularFile(path))
            throw ETransFileOpenFailed();
        if (!kind) {
            reportLoadError(ui_, path, NOT_A_COMMAND_LINE_FORMAT);
            showFrameTitle(titleBefore);
        } else {
            loadTranslated(*kind, path, scanSets_, host);
            if (!addedAPoint(scanSets_, kept)) {
                reportLoadError(ui_, path, reasonThen(host.stop(), NO_SCAN_DATA));
                removeSetsAfter(scanSets_, kept);
                showFrameTitle(titleBefore);
            }
        }
    } catch (const ETransFileOpenFailed&) {
        // The box's own text first, as it has always stood; the reason follows it.
        std::string text = "Cannot open data file: \"" + path + "\".";
        const std::string reason = whyOpenFailed(host, path);
        if (!reason.empty())
            text += "\n" + reason;
        ui_.messageBox(text, "File open failed...", MessageButtons::Ok);
        removeSetsAfter(scanSets_, kept);
        showFrameTitle(titleBefore);
    } catch (const std::exception& error) {
        reportLoadError(ui_, path, reasonThen(host.stop(), error.what()));
        removeSetsAfter(scanSets_, kept);
        showFrameTitle(titleBefore);
    }
    openDialog_.initialName = path;
    if (!scanSets_.empty()) {
        showScanSets();
        ui_.updateAllViews();
    }
}
