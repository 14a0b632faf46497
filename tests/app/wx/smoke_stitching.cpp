// The smoke run's stitching: overlap minimization over the sample with a close asked for meanwhile, and
// a longer stitch during which a drag turns the scene and a refused command says so.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/wx/command_ids.h"
#include "app/wx/main_frame.h"
#include "app/wx/property_dialog_window.h"
#include "app/wx/rv_data_view_view.h"
#include "core/scan_set.h"
#include "tests/app/wx/smoke_test_app.h"
#include "tests/support/height_field_scan.h"

namespace {

constexpr int kCloserTimer = 31000;
constexpr int kDragTimer = 31001;

} // namespace

// "Overlap minimization" over the three scans of the sample: the frame stays while it runs (its
// close box is refused meanwhile), the bar goes and the points move by less than the limit; the
// close asked for then closes the window at the end. True when the window is closing.
bool SmokeTestApp::stitchSample(CMainFrame& frame) {
    std::string shown;
    dialogs_.answer = [&shown](wxDialog* dialog) {
        auto* window = dynamic_cast<CPropertyDialogWindow*>(dialog);
        if (window == nullptr) {
            return int{wxID_CANCEL};
        }
        shown = dialog->GetTitle().utf8_string() + ": " + window->valueField(0)->GetValue().utf8_string() +
                ", " + window->valueField(1)->GetValue().utf8_string();
        window->valueField(1)->SetValue("1");
        return int{wxID_OK};
    };
    const std::vector<double> before = firstPoints();
    wxTimer closer(&frame, kCloserTimer);
    frame.Bind(wxEVT_TIMER, &SmokeTestApp::tryClose, this, kCloserTimer);
    closer.Start(5);
    runCommand(frame, cmd::OverlapMinimization);
    closer.Stop();
    frame.Unbind(wxEVT_TIMER, &SmokeTestApp::tryClose, this, kCloserTimer);
    const bool tried = closeTried_;
    const bool closed = closeAccepted_;
    check(shown == "Overlap Minimization Parameters: 0.500, 3", "stitch dialog showed \"" + shown + "\"");
    if (tried) {
        check(!closed, "closing is refused while stitching");
        check(mainFrame() == nullptr, "the close asked for while stitching closes the window at the end");
    } else {
        std::fprintf(stderr, "note: the stitching ended before a close could be tried\n");
        check(mainFrame() == &frame, "stitching over, the frame still there");
    }
    check(!document()->isStitching(), "stitching over");
    check(frame.progressBar() == nullptr && frame.GetStatusBar()->GetStatusText(1) == "Status OK",
          "Status OK after stitching");
    check(frame.GetStatusBar()->GetStatusText(0) == "Overlap minimization finished.",
          "the status bar says that the stitching finished");
    const std::vector<double> after = firstPoints();
    double largest = 0.0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        largest = std::max(largest, std::abs(after[i] - before[i]));
    }
    check(before.size() == after.size() && largest < 500.0,
          "the sample stitched; coordinates moved at most " + std::to_string(largest) + " um");
    return tried;
}

// A left drag over the view while a longer stitch runs turns the scene: the view takes the mouse
// while the stitching keeps the user interface answering. Then Ctrl+O, as a user would press it:
// a box says that the command did not run, the stitching goes on to its end, and no file dialog
// comes, then or afterwards.
void SmokeTestApp::inputWhileStitching(CMainFrame& frame) {
    using namespace ZELM::testing_support;
    ScanOptions options;
    options.pointSpacing = 40.0;
    options.lineSpacing = 200.0;
    options.surfaceCount = 2;
    options.noiseSigma = 2.0;
    const auto wave = [](double x, double y) -> std::optional<double> {
        return 400.0 * std::sin(x / 2500.0) * std::cos(y / 3000.0);
    };
    auto set = scanHeightField(6000.0, wave, options);
    for (auto* line : set->surfaces[1]->frames) {
        if (line->hasScanLine()) {
            for (auto* point : line->getScanLine()->points) {
                point->position().setCoordinates(point->position().getCoordinates() +
                                                 ZELM::MathVector(30.0, -20.0, 15.0));
            }
        }
    }
    document()->scanSets().push_back(set.release());
    document()->showScanSets();
    std::string refusal;
    dialogs_.answer = [this, &refusal](wxDialog* dialog) {
        if (auto* window = dynamic_cast<CPropertyDialogWindow*>(dialog)) {
            window->valueField(1)->SetValue("1");
        }
        dialogs_.answer = [&refusal](wxDialog* box) {
            const auto* message = dynamic_cast<wxMessageDialogBase*>(box);
            refusal = message != nullptr ? message->GetMessage().utf8_string()
                                         : "unexpected dialog " + box->GetTitle().utf8_string();
            return int{message != nullptr ? wxID_OK : wxID_CANCEL};
        };
        return int{wxID_OK};
    };

    dragStep_ = 0;
    wxTimer dragger(&frame, kDragTimer);
    frame.Bind(wxEVT_TIMER, &SmokeTestApp::dragStep, this, kDragTimer);
    dragger.Start(60);
    runCommand(frame, cmd::OverlapMinimization);
    dragger.Stop();
    frame.Unbind(wxEVT_TIMER, &SmokeTestApp::dragStep, this, kDragTimer);
    check(dragStep_ > kDragSteps, "the drag ran while stitching (" + std::to_string(dragStep_) + " steps)");
    check(turnedWhileStitching_, "a left drag turns the scene and ends while stitching");
    check(keyPressed_, "Ctrl+O pressed while stitching");
    check(refusal == "The scan data are being changed (overlap minimization or a long filter); this "
                     "command was not run. Choose it again when that has ended.",
          "the refused command says so: \"" + refusal + "\"");
    check(!document()->isStitching() && !document()->renderer().interacting, "stitching over, no drag left");
    check(frame.GetStatusBar()->GetStatusText(0) == "Overlap minimization finished.",
          "the status bar says that the stitching finished: \"" +
              frame.GetStatusBar()->GetStatusText(0).utf8_string() + "\"");
    // A refused command is not run later: any dialog now would end the run.
    dialogs_.answer = nullptr;
    // The wave leaves again: the sample's own stitching, last, sees the sample alone.
    delete document()->scanSets().back();
    document()->scanSets().pop_back();
    document()->showScanSets();
    settle();
}

// One step of the drag per timer tick, each while the stitching still runs.
void SmokeTestApp::dragStep(wxTimerEvent&) {
    if (!document()->isStitching() || dragStep_ > kDragSteps) {
        return;
    }
    CRVDataViewView& view = *mainFrame()->view();
    const wxPoint centre = view.ClientToScreen(wxPoint(view.width() / 2, view.height() / 2));
    switch (dragStep_++) {
    case 0:
        dragStart_ = orientation();
        simulator_.MouseMove(centre);
        break;
    case 1:
        simulator_.MouseDown();
        break;
    case 2:
        simulator_.MouseMove(centre + wxPoint(40, 15));
        break;
    case 3:
        simulator_.MouseMove(centre + wxPoint(80, 30));
        break;
    case 4:
        simulator_.MouseUp();
        break;
    case 5:
        // Press, moves and release all reached the view while the stitching ran.
        turnedWhileStitching_ = orientation() != dragStart_ && !document()->renderer().interacting;
        std::fprintf(stderr, "note: the drag ended at %d%% of the stitching\n",
                     mainFrame()->progressBar() != nullptr ? mainFrame()->progressBar()->GetValue() : -1);
        // The view took the drag, so the keys go to the main window.
        keyPressed_ = true;
        simulator_.Char('O', wxMOD_CONTROL);
        break;
    }
}

// What the close box does while the stitching pumps the timers.
void SmokeTestApp::tryClose(wxTimerEvent&) {
    if (!closeTried_ && document()->isStitching()) {
        closeTried_ = true;
        closeAccepted_ = mainFrame()->Close();
    }
}

// The first coordinates of the last scan set, which the stitching may move.
std::vector<double> SmokeTestApp::firstPoints() {
    std::vector<double> coordinates;
    const auto* set = document()->scanSets().back();
    for (const auto* frame : set->surfaces[0]->frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                const auto& p = point->position();
                coordinates.insert(coordinates.end(), {p.x(), p.y(), p.z()});
            }
        }
    }
    return coordinates;
}
