#pragma once

#include <exception>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/measured_point.h"
#include "app/responsive_work.h"
#include "app/results_log.h"
#include "app/user_interface.h"
#include "core/geo_entity.h"
#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_tools/scan_stitch_tool.h"
#include "feature/feat_round_slot.h"
#include "feature/subject.h"

class GLDataContainer;
struct CCmdUI;
struct SingleFeatureCommand;
enum class ScanFileKind;

namespace ZELM {
template <class T> class _ScanSet;
template <class T> class _FeatCommon;
template <class T> class _FeatEdgeRefPair;
class ScanLineFilter;
} // namespace ZELM

// The program's one document: the scan data, the point tags, the renderer, the results log and the
// settings that the commands work on. Every interaction with the user goes through the interface it
// is given, which must outlive it.
class CRVDataViewDoc {
public:
    using ScanSet = ZELM::_ScanSet<double>;
    using Feature = ZELM::_FeatCommon<double>;
    using ScanSetList = std::list<ScanSet*>; // owned
    using PointTagList = std::list<MeasuredPoint>;

    static constexpr char kOpenFilter[] =
        "Zelvantrix Binary Files (*.bin)|*.bin|Lumora Binary Files (*.lmb)|*.lmb|Lumora ASCII Files "
        "(*.lml)|*.lml|XYZ Files (*.xyz)|*.xyz|XML Files (*.xml)|*.xml|All Files (*.*)|*.*||";
    static constexpr char kOpenTitle[] = "Select Scan Data File(s)...";
    // Shown for a command reached while the scan data are being stitched or filtered.
    static constexpr char kRefusedWhileBusy[] =
        "The scan data are being changed (overlap minimization or a long filter); this command was not "
        "run. Choose it again when that has ended.";
    // The status bar's message pane once the overlap minimization has ended.
    static constexpr int kMessagePane = 0;
    static constexpr char kStitchFinished[] = "Overlap minimization finished.";
    static constexpr char kStitchFailed[] = "Overlap minimization failed.";

    // Creates the renderer and the log in the current working directory, then logs the start.
    explicit CRVDataViewDoc(UserInterface& ui);
    ~CRVDataViewDoc();
    CRVDataViewDoc(const CRVDataViewDoc&) = delete;
    CRVDataViewDoc& operator=(const CRVDataViewDoc&) = delete;

    // Members the commands of the program reach directly.
    UserInterface& ui() { return ui_; }
    const OpenFilesRequest& openDialog() const { return openDialog_; }
    GLDataContainer& renderer() { return *renderer_; }
    ScanSetList& scanSets() { return scanSets_; }
    int scanSetCount() const { return static_cast<int>(scanSets_.size()); }
    PointTagList& pointTags() { return pointTags_; }
    int pointTagCount() const { return static_cast<int>(pointTags_.size()); }
    ZELM::_FeatRoundSlot<double>& nominalFeature() { return nominalFeature_; }
    ZELM::MathMatrix& transform() { return transform_; }
    const std::string& logPath() const { return log_.path(); }
    bool registerFeatureForTesting = false;
    bool useFeatNominal = false;

    // Scan sets and point tags.
    void deleteAllScanSets();
    void showScanSets();
    void addPointTag(const MeasuredPoint& tag);

    // Progress of long operations, shown by the main frame.
    void beginProgress() { ui_.beginProgress(); }
    void setProgress(int position) { ui_.setProgress(position); }
    void endProgress() { ui_.endProgress(); }

    // The results log.
    void writeLog(const std::string& text) { log_.write(text); }
    void OnChangeLogFile() { log_.change(); }
    void OnClearCurrentLogFile() { log_.clear(); }

    std::string unitName() const;

    // Opening and saving scan data.
    void OnFileOpen();
    bool OnOpenDocument(const std::string& path); // always true
    void loadScanData(const std::string& path);
    void OnFileSave();
    void OnFileSaveAs();

    // Feature extraction shared by every feature command.
    // The new result, already displayed (the renderer owns it), or null after an error of the system's
    // tree, which has been reported.
    Feature* extractFeature(Feature& record, const ScanSet& scanSet);
    // "Algorithm Error: <what>" in a box titled "Extracting Feature" and in the log.
    void reportAlgorithmError(const std::exception& error);
    // The nominal dialogs; false when one was cancelled (the values confirmed before it stay stored).
    bool askFeatureNominals(Feature& record, ZELM::MathVector* direction);
    // One length, shown and typed in the display unit; takes and returns micrometres (the initial
    // value, exactly, when it is not changed or not accepted).
    double askValue(const std::string& label, double initial);
    void registerFeatureTest(const Feature& record, const Feature& result);
    void onIntermediateResult(ZELM::Subject<ZELM::_GeoEntity<double>*, unsigned short>* subject,
                              ZELM::_GeoEntity<double>* entity, unsigned short mask);
    void showIntermediateResults(const Feature& record);

    // Verification commands.
    void OnSingleSphereTarget();
    void OnSphereDistance();
    void OnSingleHoleTarget();
    void OnHoleDistance();
    void OnSingleVertexCornerTarget();
    void OnVertexCornerDistance();
    void OnBallBarLength();

    // The first surface of every scan set, copied into one new set owned by the caller.
    std::unique_ptr<ScanSet> mergeScanSets() const;
    void showStatistics(const ZELM::MathStat<double>& stat, const std::string& title,
                        const std::string& label, bool withMean, bool toLog);
    void extractOnEachScanSet(Feature& record);
    // Deviations of the displayed results after the first from the merged-fit centre.
    void showCenterStatistics(const ZELM::_GeoPoint<double>& reference);
    void measureDistances(Feature& record);
    void showFeatureCenters();
    void showDistanceStatistics();
    // Pairs the displayed results in order.
    void showBallBarLengths(double nominal);
    // Pairs the results by scan-set position; null for a set whose extraction failed.
    void showBallBarLengths(double nominal, const std::vector<const Feature*>& resultsBySet);

    // Single-feature commands: one feature of a kind from the first scan set, shown in the result box.
    void OnPatch();
    void OnHole();
    void OnHexHole();
    void OnRoundSlot();
    void OnSquareSlot();
    void OnSphere();
    void OnCylinder();
    void OnEdge();
    void OnEdgeRefPair();
    void OnCorner();
    void OnGapAndFlush();
    void OnSTypeCorner();
    void OnMinRange();
    void OnLineRange();
    void OnLineQuality();
    void OnFixtureEdge();
    // Stores every point's deviation from the sphere (whole micrometres) on the point and returns the
    // smallest and the largest, each starting from 0. Non-finite deviations are neither stored nor counted.
    std::pair<float, float> colourBySphereDeviation(const ScanSet& set, const ZELM::_GeoPoint<double>& centre,
                                                    double radius);
    // The sphere command's colouring: the deviations on the document's own points (the first surface of
    // every set when the result came from the merged set), the renderer's range and colours.
    void showSphereDeviations(const Feature& result, bool merged);
    // A single-feature command's questions before it extracts: the nominal prompts, the prompts asked
    // always and the settings dialog; false ends the command.
    bool setUpRecord(const SingleFeatureCommand& command, Feature& record);
    // "Edge Ref Pair (2 sets)" once its pair is extracted: the result and its two edges displayed, the
    // test registered, the report shown.
    void presentEdgeRefPair(Feature& record, std::unique_ptr<ZELM::_FeatEdgeRefPair<double>> result);

    // Settings commands (the check-mark handlers set the mark of their command).
    void OnUsePerspectiveProjection();
    void OnUpdateUsePerspectiveProjection(CCmdUI& cmdUI) const;
    void OnFastRendering();
    void OnUpdateFastRendering(CCmdUI& cmdUI) const;
    void OnShading();
    void OnUpdateShading(CCmdUI& cmdUI) const;
    void OnClearMeasuredPoints();
    void OnColorScheme();
    void OnChangePointSize();
    void OnUserInterface();
    void OnHoleSettings();
    void OnSystem();
    void OnAlgorithmsCommon();

    // Scan-data commands.
    void OnWeightedAverage();
    void OnChordalDeviation();
    void OnOverlapMinimization();
    void OnVolumeSelector();
    // The stitch tool's progress callback: keeps the user interface answering, then moves the bar.
    void stitchProgress(unsigned mask, int position);

    // Runs a command of the menus; refused (false) while the scan sets are being stitched or
    // filtered, since a command reached from the user interface then would run inside that work. A
    // refused command is not kept for later: the user is told so in a message box.
    bool execute(void (CRVDataViewDoc::*command)());
    // True while the scan sets are being stitched or filtered with the user interface answering.
    bool isStitching() const { return stitching_; }
    // The clock that paces long filtering (tests stand in for it).
    void setClock(ResponsiveWork::Clock clock) { clock_ = std::move(clock); }
    // The main window's close box: true when the window may close now. While the scan sets are being
    // stitched the request is kept, and the window is closed once the command has ended.
    bool requestClose();

private:
    void recolourPoints(bool wasAutomatic, int oldMode);
    bool openScanFile(const std::string& path);
    void showFrameTitle(const std::string& title);
    ScanSetList setsToSave(ScanFileKind kind);
    void saveScanSetsAs(const std::filesystem::path& path, ScanFileKind kind, const ScanSetList& sets);
    void reportSaveFailure(const std::string& path, const std::exception& error);
    struct SingleTarget;
    void runSingleTarget(const SingleTarget& target);
    // Runs a command body; an error that would leave it is reported as an algorithm error.
    template <class Body> void runCommand(Body&& body);
    Feature* displayResult(std::unique_ptr<Feature> result);
    void selectVolume();
    void applyScanFilter(const ZELM::ScanLineFilter& filter);
    void logHeldDirections(const std::vector<ZELM::ScanStitchTool::HeldDirection>& held);
    void rebuildAndRedraw();
    // The what-text in a message box with an OK button.
    void reportScanDataError(const std::exception& error);
    void runSingleFeature(const SingleFeatureCommand& command);
    // A close that had to wait for the command now closes the main window.
    void closeIfRequested();

    UserInterface& ui_;
    OpenFilesRequest openDialog_{kOpenTitle, kOpenFilter, {}};
    std::unique_ptr<GLDataContainer> renderer_;
    ScanSetList scanSets_;
    PointTagList pointTags_;
    ZELM::_FeatRoundSlot<double> nominalFeature_;
    ZELM::MathMatrix transform_;
    ResultsLog log_;
    // What the main window's title shows of the data: the text the desktop starts with while there is
    // none, then the file last loaded.
    static constexpr char kNoDataTitle[] = "started";
    std::string frameTitle_ = kNoDataTitle;
    bool stitching_ = false;
    int stitchShown_ = 0; // the highest position the stitching's bar has shown
    ResponsiveWork::Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    bool closeRequested_ = false;
};

// No error leaves a command: whatever escapes its body is reported as an algorithm error.
template <class Body> void CRVDataViewDoc::runCommand(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        reportAlgorithmError(error);
    }
}
