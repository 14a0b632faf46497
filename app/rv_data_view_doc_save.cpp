// Save and Save As of the document's scan sets.

#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "app/replacing_file.h"
#include "app/rv_data_view_doc.h"
#include "app/scan_file_kind.h"
#include "app/scan_set_element.h"
#include "app/unit_system.h"
#include "core/bin_writer.h"
#include "core/lmb_writer.h"
#include "core/lml_writer.h"
#include "core/scan_set.h"

using namespace ZELM;

namespace {

// The endings Save As accepts, each with the format it selects. findScanFileKind is given only
// these, so a chosen name ending in none of them is refused before any file is opened.
constexpr std::array<ScanFileExtension, 5> SAVE_EXTENSIONS{{
    {".bin", ScanFileKind::Bin},
    {".lmb", ScanFileKind::Lmb},
    {".lml", ScanFileKind::Lml},
    {".xml", ScanFileKind::Xml},
    {".xyz", ScanFileKind::Xyz},
}};

// Descriptions and patterns alternate, separated by '|', and "||" ends the list. The five entries
// follow the order of SAVE_EXTENSIONS, and the default extension "bin" is the first of them.
constexpr char SAVE_AS_FILTER[] =
    "BIN Files (*.bin)|*.bin|Lumora Binary Files (*.lmb)|*.lmb|Lumora ASCII Files "
    "(*.lml)|*.lml|XML Files (*.xml)|*.xml|XYZ Files (*.xyz)|*.xyz||";

using Sets = std::list<_ScanSet<double>*>;

// Shortest text that reads back to the same double.
void writeNumber(std::ostream& out, double value) {
    // to_chars without a format gives the shortest text that reads back exactly, at most 24
    // characters for a double (for example -2.2250738585072014e-308), so 32 bytes always suffice.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    // to_chars writes no terminating null, so exactly the characters between text and the returned
    // end are written.
    out.write(text, end - text);
}

// Each point takes one line: three coordinates in the display unit, then two fixed fields written
// the same for every point. For example, x=1, y=2, z=3 in display units gives
// "1;\t2;\t3;\t0.0;\t0.1;".
void writeXyzPoint(std::ostream& out, const _GeoPoint<double>& p) {
    writeNumber(out, toDisplayUnits(p.x()));
    out << ";\t";
    writeNumber(out, toDisplayUnits(p.y()));
    out << ";\t";
    writeNumber(out, toDisplayUnits(p.z()));
    out << ";\t0.0;\t0.1;\n";
}

// The sum of the surfaces' sizes over every set in the list; the XYZ branch uses it as the 100 %
// mark of its progress bar.
int frameCount(const Sets& sets) {
    int frames = 0;
    for (const _ScanSet<double>* set : sets)
        for (const _ScanSurface<double>* surface : set->surfaces)
            frames += surface->size();
    return frames;
}

} // namespace

void CRVDataViewDoc::OnFileSave() {
    if (scanSets_.empty())
        return;
    // A relative name, so it is resolved against the process's working directory, and the file is
    // always XML whatever the data were loaded from.
    const std::string path = "output.xml";
    try {
        ReplacingFile file(path);
        for (const ScanSet* set : scanSets_)
            writeScanSetElement(file.stream(), *set);
        // Reached only when every set has been written; an exception from any set goes to the
        // handler instead.
        file.commit();
    } catch (const std::exception& error) {
        reportSaveFailure(path, error);
        return;
    }
    // Shown only on success, because the handler returns before it.
    ui_.messageBox("Scan data saved as \"output.xml\"", kApplicationTitle, MessageButtons::Ok);
}

void CRVDataViewDoc::OnFileSaveAs() {
    // With no scan set there is nothing to write, not even an empty file.
    if (scanSets_.empty())
        return;
    SaveFileRequest request;
    request.filter = SAVE_AS_FILTER;
    request.defaultExtension = "bin";
    request.promptOverwrite = true;
    // An empty result means the dialog was dismissed without a name.
    const std::optional<std::filesystem::path> path = ui_.chooseFileToSave(request);
    if (!path)
        return;
    // The format is known before anything is opened, so a name of no known format leaves any file of
    // that name alone.
    const std::optional<ScanFileKind> kind = findScanFileKind(path->filename().string(), SAVE_EXTENSIONS);
    if (!kind) {
        ui_.messageBox("File format not supported.", kApplicationTitle, MessageButtons::Ok);
        return;
    }
    // Every question comes before the file is touched.
    const ScanSetList sets = setsToSave(*kind);
    beginProgress();
    try {
        saveScanSetsAs(*path, *kind, sets);
    } catch (const std::exception& error) {
        reportSaveFailure(path->string(), error);
    }
    // Runs after both a successful save and a reported std::exception.
    endProgress();
}

void CRVDataViewDoc::reportSaveFailure(const std::string& path, const std::exception& error) {
    ui_.messageBox(path + " could not be saved: " + error.what(), kApplicationTitle, MessageButtons::Ok);
}

// The sets a file takes: a binary or LML file all of them only when the user says so.
CRVDataViewDoc::ScanSetList CRVDataViewDoc::setsToSave(ScanFileKind kind) {
    const char* question = nullptr;
    switch (kind) {
    case ScanFileKind::Bin:
        question = "Save all ScanSets into one binary file?";
        break;
    case ScanFileKind::Lmb:
        question = "Save all ScanSets into one LMB file?";
        break;
    case ScanFileKind::Lml:
        question = "Save all ScanSets into one LML file?";
        break;
    // XML and XYZ always take every set, without a question.
    default:
        return scanSets_;
    }
    // With one set there is no question. With three sets and the answer No, only the first set is
    // saved. scanSets_ is not empty here, because OnFileSaveAs returns early on an empty list, so
    // front() has an element.
    if (scanSets_.size() >= 2 &&
        ui_.messageBox(question, kApplicationTitle, MessageButtons::YesNo) == MessageAnswer::Yes)
        return scanSets_;
    return ScanSetList{scanSets_.front()};
}

void CRVDataViewDoc::saveScanSetsAs(const std::filesystem::path& path, ScanFileKind kind,
                                    const ScanSetList& sets) {
    ReplacingFile file(path);
    std::ostream& out = file.stream();
    switch (kind) {
    case ScanFileKind::Bin: {
        _TransBinType3Writer<double> writer;
        writer.writeHeader(out);
        // Each set gets its position in the list: 0 for the first, 1 for the next, and so on.
        long position = 0;
        for (const ScanSet* set : sets)
            writer.writeSections(out, *set, position++);
        break;
    }
    case ScanFileKind::Lmb: {
        _TransLMBWriter<double> writer;
        // The LMB header needs the total pass count, so it is summed over all the sets before
        // anything after the header is written.
        int passes = 0;
        for (const ScanSet* set : sets)
            passes += _TransLMBWriter<double>::passCount(*set);
        writer.writeFileHeader(out, passes, 2, 1.0f);
        int position = 0;
        for (const ScanSet* set : sets)
            writer.writeScanSet(out, *set, position++);
        break;
    }
    case ScanFileKind::Lml: {
        _TransLMLWriter<double> writer;
        // Here a set's pass count is its number of surfaces: sets with 2 and 3 surfaces give a
        // header of 5.
        int passes = 0;
        for (const ScanSet* set : sets)
            passes += static_cast<int>(set->surfaces.size());
        writer.writeFileHeader(out, passes, 2, 1.0f);
        int position = 0;
        for (const ScanSet* set : sets)
            writer.writeScanSet(out, *set, position++);
        break;
    }
    case ScanFileKind::Xml: {
        const int count = static_cast<int>(sets.size());
        int written = 0;
        for (const ScanSet* set : sets) {
            writeScanSetElement(out, *set);
            // The percentage is taken before the increment. With four sets the bar shows 0, 25, 50
            // and 75 as each set is finished. count is never 0 here, because setsToSave returns at
            // least one set.
            setProgress(written * 100 / count);
            ++written;
        }
        break;
    }
    // The only format left is XYZ.
    default: {
        const int total = frameCount(sets);
        int written = 0;
        for (const ScanSet* set : sets)
            for (const _ScanSurface<double>* surface : set->surfaces)
                for (ScanPosition at = surface->begin(); !(at == surface->end()); ++at) {
                    const _ScanFrame<double>* frame = surface->at(at.index());
                    // A frame without a scan line writes nothing and does not advance the bar.
                    // When total is 0 there is no frame at all, so the division below is never
                    // reached.
                    if (!frame->hasScanLine())
                        continue;
                    for (const _ScanPoint<double>* point : frame->getScanLine()->points)
                        writeXyzPoint(out, point->position());
                    ++written;
                    setProgress(written * 100 / total);
                }
        break;
    }
    }
    // Reached only when no writer threw; an exception leaves uncommitted and goes back to
    // OnFileSaveAs.
    file.commit();
}
