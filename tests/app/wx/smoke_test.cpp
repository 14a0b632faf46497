// Smoke test of the desktop program under a virtual display: the program's own application, frame,
// view and dialogs, with a modal-dialog hook that answers the boxes the run expects and ends the run
// at once on any other.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/wx/about_dlg.h"
#include "app/wx/command_ids.h"
#include "app/wx/main_frame.h"
#include "app/wx/measured_dlg_window.h"
#include "app/wx/property_dialog_window.h"
#include "app/wx/rv_data_view_app.h"
#include "app/wx/rv_data_view_view.h"
#include "orbisk_version.h"
#include "tests/app/wx/expected_dialogs.h"
#include "tests/app/wx/smoke_test_app.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The number after `label` in `text`; NaN when the label is missing.
double numberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

} // namespace

bool SmokeTestApp::OnInit() {
    dialogs_.Register();
    // Toolkit messages go to the test's output instead of a box nobody answers.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!CRVDataViewApp::OnInit()) {
        std::fprintf(stderr, "FAIL: start-up failed\n");
        return false;
    }
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    ticker_.SetOwner(this);
    ticker_.Start(100);
    return true;
}

// The title while the command line's file loads, before start-up says "started".
bool SmokeTestApp::processShellCommand() {
    const bool ok = CRVDataViewApp::processShellCommand();
    if (mainFrame() != nullptr) {
        titleAfterCommandLine_ = mainFrame()->GetTitle().utf8_string();
    }
    return ok;
}

int SmokeTestApp::OnRun() {
    const int code = CRVDataViewApp::OnRun();
    return failures_ == 0 && finished_ ? code : 1;
}

void SmokeTestApp::check(bool ok, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) {
        ++failures_;
    }
}

// Waits for the view's first frame (at most 30 s), then runs the checks once.
void SmokeTestApp::step() {
    CMainFrame* frame = mainFrame();
    if (frame == nullptr) {
        return;
    }
    if (!frame->view()->isBound() && ++ticks_ < 300) {
        return;
    }
    ticker_.Stop();
    check(frame->view()->isBound(), "the view's context is bound");
    check(titleAfterCommandLine_ == "Orbisk - " + std::string(argv[1].utf8_string()),
          "title while the command line's file loads \"" + titleAfterCommandLine_ + "\"");
    check(frame->GetTitle() == "Orbisk - started", "title \"" + frame->GetTitle().utf8_string() + "\"");
    check(frame->GetIcons().GetIconCount() >= 3 && frame->GetIcons().GetIcon(32).IsOk(),
          "the window carries the program's icon");
    checkPlacement(*frame);
    checkMenuBar(*frame);
    checkStatusBar(*frame);
    check(document()->scanSetCount() == 3, "three scan sets loaded");
    checkViewNotBlank(*frame->view());
    runSingleSphereTarget(*frame);
    runSphere(*frame);
    inputWhileStitching(*frame);
    changePointSize(*frame);
    checkDialogTitles(*frame);
    checkKeysAndDrags(*frame);
    checkAboutBox(*frame);
    checkOpenDialogStart(*frame);
    finished_ = true;
    // Last: a close asked for during the stitching closes the window once it has ended.
    if (!stitchSample(*frame)) {
        runCommand(*frame, cmd::Exit);
    }
}

// The whole window, status bar included, inside the screen's work area.
void SmokeTestApp::checkPlacement(CMainFrame& frame) {
    const wxRect area = wxDisplay(&frame).GetClientArea();
    const wxRect placed = frame.GetScreenRect();
    check(area.Contains(placed), "window at " + std::to_string(placed.x) + "," + std::to_string(placed.y) +
                                     " of " + std::to_string(placed.width) + "x" +
                                     std::to_string(placed.height) + " inside the work area");
    const wxRect status = frame.GetStatusBar()->GetScreenRect();
    check(area.Contains(status), "status bar inside the work area");
}

// Each dialog is wide enough for its title in the title bar's bold font and the bar's buttons.
void SmokeTestApp::checkDialogTitles(CMainFrame& frame) {
    for (const int id : {cmd::ChordalDeviation, cmd::UserInterface, cmd::WeightedAverage, cmd::ColorScheme}) {
        std::string seen;
        dialogs_.answer = [&seen](wxDialog* dialog) {
            const wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
            int title = 0;
            dialog->GetTextExtent(dialog->GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
            const int width = dialog->GetSize().x;
            seen = dialog->GetTitle().utf8_string() + ": " + std::to_string(width) + " wide, title " +
                   std::to_string(title);
            if (width < title + 100) {
                seen += " (cut)";
            }
            return int{wxID_CANCEL};
        };
        runCommand(frame, id);
        check(!seen.empty() && seen.find("(cut)") == std::string::npos, "dialog " + seen);
    }
}

// The bar as the program has always rebuilt it at start-up.
void SmokeTestApp::checkMenuBar(CMainFrame& frame) {
    wxMenuBar* bar = frame.GetMenuBar();
    const char* const titles[] = {"File", "Verify", "Filters", "Tools", "&View", "Options", "&Help"};
    check(bar->GetMenuCount() == std::size(titles), std::to_string(bar->GetMenuCount()) + " menus");
    for (std::size_t i = 0; i < std::size(titles) && i < bar->GetMenuCount(); ++i) {
        check(bar->GetMenuLabel(i) == titles[i], "menu " + bar->GetMenuLabel(i).utf8_string());
    }
    const wxMenuItemList& options = bar->GetMenu(5)->GetMenuItems();
    check(options.size() == 3 && options[0]->GetItemLabel() == "User Interface" &&
              options[1]->IsSeparator() && options[2]->GetItemLabel() == "Feature Specific",
          "Options: User Interface, separator, Feature Specific");
    check(bar->FindItem(cmd::System) == nullptr && bar->FindItem(cmd::AlgorithmsCommon) == nullptr,
          "no System and no Algorithms Common item");
    frame.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    check(bar->IsEnabled(cmd::WeightedAverage) && bar->IsEnabled(cmd::ChordalDeviation) &&
              bar->IsEnabled(cmd::VolumeSelector) && bar->IsEnabled(cmd::OverlapMinimization) &&
              bar->IsEnabled(cmd::SingleSphereTarget) && bar->IsEnabled(cmd::Open),
          "filters, tools, verification and open enabled");
    check(bar->IsChecked(cmd::Shading) && !bar->IsChecked(cmd::UsePerspectiveProjection),
          "check marks follow the renderer's shading and perspective");
}

// Panes from left to right, and the progress bar inside the "Progress" pane twice over.
void SmokeTestApp::checkStatusBar(CMainFrame& frame) {
    wxStatusBar* bar = frame.GetStatusBar();
    check(bar->GetFieldsCount() == CMainFrame::kIndicatorCount, "seven status panes");
    check(frame.paneIndexOf(cmd::IndicatorProgress) == 1 && frame.paneIndexOf(cmd::IndicatorDate) == 5 &&
              frame.paneIndexOf(cmd::IndicatorTime) == 6 && frame.paneIndexOf(12345) == -1,
          "pane indexes");
    for (int round = 1; round <= 2; ++round) {
        frame.beginProgress();
        wxGauge* gauge = frame.progressBar();
        wxRect pane;
        bar->GetFieldRect(1, pane);
        check(gauge != nullptr && gauge->GetRange() == 100 && gauge->GetValue() == 5 &&
                  gauge->GetRect() == pane && bar->GetStatusText(1).empty(),
              "progress bar at 5 of 100 in the Progress pane, no text under it");
        frame.setProgress(60);
        check(gauge != nullptr && gauge->GetValue() == 60, "progress at 60");
        frame.endProgress();
        check(frame.progressBar() == nullptr && bar->GetStatusText(1) == "Status OK", "Status OK");
    }
}

// Draws one frame into the back buffer without showing it and reads it back.
void SmokeTestApp::checkViewNotBlank(CRVDataViewView& view) {
    if (!view.makeCurrent()) {
        check(false, "the view's context can be made current");
        return;
    }
    const int w = view.width();
    const int h = view.height();
    GLDataContainer& renderer = document()->renderer();
    renderer.setSwapCallback({});
    renderer.draw(static_cast<double>(w) / h);
    renderer.setSwapCallback([&view] { view.SwapBuffers(); });
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // The background is (0, 0, 100); the points of the three scan sets are drawn in other colours.
    long background = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        background += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 100;
    }
    const long drawn = static_cast<long>(pixels.size() / 3) - background;
    check(w > 0 && h > 0 && background > 0 && drawn > 500,
          "view of " + std::to_string(w) + "x" + std::to_string(h) + ": " + std::to_string(drawn) +
              " drawn pixels, " + std::to_string(background) + " background pixels");
}

std::string SmokeTestApp::rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The box at the main window's top-right corner, below its menu, with the report's first line in view.
// On a loaded machine the window manager may map and place the box later than the first look: the
// box has a few seconds to arrive there.
void SmokeTestApp::checkShownResultBox(CMeasuredDlgWindow& box, CMainFrame& frame) {
    wxRect outer, placed;
    int clientTop = 0;
    auto atCorner = [&] {
        outer = frame.GetScreenRect();
        placed = box.GetScreenRect();
        clientTop = frame.ClientToScreen(wxPoint(0, 0)).y;
        return placed.GetRight() <= outer.GetRight() && placed.GetRight() >= outer.GetRight() - 30 &&
               placed.GetTop() > clientTop && placed.GetTop() < clientTop + 80;
    };
    const wxLongLong start = wxGetLocalTimeMillis();
    bool placedThere = atCorner();
    const bool atFirstLook = placedThere;
    while (!placedThere && wxGetLocalTimeMillis() - start < 5000) {
        wxYield();
        wxMilliSleep(50);
        placedThere = atCorner();
    }
    if (placedThere && !atFirstLook)
        std::printf("note: the result box reached its corner %lld ms after the first look\n",
                    static_cast<long long>((wxGetLocalTimeMillis() - start).GetValue()));
    check(placedThere, "result box at the main window's top-right corner (box " + rectText(placed) +
                           ", window " + rectText(outer) + ", client top " + std::to_string(clientTop) + ")");
    long position = -1;
    const wxTextCtrlHitTestResult hit = box.field()->HitTest(wxPoint(3, 3), &position);
    const long firstLineEnd = box.field()->GetLineLength(0);
    check(hit != wxTE_HT_UNKNOWN && position >= 0 && position <= firstLineEnd,
          "result box shows its first line (character " + std::to_string(position) + " at its top)");
}

void SmokeTestApp::runSingleSphereTarget(CMainFrame& frame) {
    // The centre report is the longer one: it would not show its top if the field scrolled to its end.
    dialogs_.showAt = dialogs_.results.size() + 2;
    dialogs_.onShown = [this, &frame](CMeasuredDlgWindow& box) { checkShownResultBox(box, frame); };
    wxCommandEvent command(wxEVT_MENU, cmd::SingleSphereTarget);
    command.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(command);

    const std::vector<std::string>& results = dialogs_.results;
    check(results.size() == 2, std::to_string(results.size()) + " result boxes");
    if (results.size() != 2) {
        return;
    }
    check(startsWith(results[0], "Sphere fit on all scan data:\r\n\r\nRadius Statistics:\r\n Avg. Radius = "),
          "statistics box:\n" + results[0]);
    // The sample is a 25.4 mm ball at (120, 80, 350) mm seen from three positions.
    check(std::abs(numberAfter(results[0], "Avg. Radius = ") - 12.7) < 0.05, "radius near 12.7 mm");
    check(startsWith(results[1], "Feature center statistics:\r\n\r\nNumber of Features = 3\r\n"),
          "centre box:\n" + results[1]);
    check(std::abs(numberAfter(results[1], "X = ") - 120.0) < 0.05, "centre x near 120 mm");
    check(std::abs(numberAfter(results[1], "Z = ") - 350.0) < 0.05, "centre z near 350 mm");
}

// "Sphere" by its number (it has no menu item), on the first of the three sets.
void SmokeTestApp::runSphere(CMainFrame& frame) {
    std::string question;
    dialogs_.answer = [&question](wxDialog* dialog) {
        if (const auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            question = message->GetMessage().utf8_string();
        }
        return int{wxID_NO};
    };
    runCommand(frame, cmd::Sphere);
    check(question == "Merge all scan sets?", "merge question \"" + question + "\"");
    const std::vector<std::string>& results = dialogs_.results;
    check(results.size() == 4, std::to_string(results.size()) + " result boxes after Sphere");
    if (results.size() != 4) {
        return;
    }
    check(startsWith(results[2], "Center:\r\nX = ") &&
              std::abs(numberAfter(results[2], "Radius = ") - 12.7) < 0.05,
          "sphere box:\n" + results[2]);
    check(startsWith(results[3], "Sphere Measurement:\r\n\r\nRadius Statistics:\r\n"),
          "sphere statistics box:\n" + results[3]);
}

void SmokeTestApp::runCommand(CMainFrame& frame, int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(command);
}

// Lets the display deliver what was simulated.
void SmokeTestApp::settle() {
    for (int i = 0; i < 30; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

std::array<float, 16> SmokeTestApp::orientation() {
    std::array<float, 16> matrix{};
    document()->renderer().getBallController()->getOrientation().getRotationMatrix(matrix.data());
    return matrix;
}

// The keys reach the view through the accelerators; drags turn the trackball (left) and zoom (right).
void SmokeTestApp::checkKeysAndDrags(CMainFrame& frame) {
    CRVDataViewView& view = *frame.view();
    GLDataContainer& renderer = document()->renderer();
    wxUIActionSimulator simulator;
    view.SetFocus();
    settle();

    auto before = orientation();
    simulator.Char(WXK_LEFT);
    settle();
    check(orientation() != before, "Left arrow turns the scene");
    simulator.Char(WXK_F7);
    settle();
    const auto initial = orientation();
    check(initial[0] == 1.0f && initial[5] == 1.0f && initial[10] == 1.0f,
          "F7 restores the initial orientation");

    const wxPoint centre = view.ClientToScreen(wxPoint(view.width() / 2, view.height() / 2));
    simulator.MouseMove(centre);
    settle();
    simulator.MouseDown();
    settle();
    simulator.MouseMove(centre + wxPoint(80, 30));
    settle();
    simulator.MouseUp();
    settle();
    check(orientation() != initial, "a left drag turns the trackball");

    const double zoom = renderer.getZoom();
    simulator.MouseMove(centre);
    settle();
    simulator.MouseDown(wxMOUSE_BTN_RIGHT);
    settle();
    simulator.MouseMove(centre - wxPoint(0, 100));
    settle();
    simulator.MouseUp(wxMOUSE_BTN_RIGHT);
    settle();
    check(renderer.getZoom() > zoom, "a right drag upwards enlarges the visible region");
    check(!renderer.interacting, "no interaction after the buttons are released");
}

// The property window shows the renderer's size and hands the typed one back.
void SmokeTestApp::changePointSize(CMainFrame& frame) {
    std::string shown;
    dialogs_.answer = [&shown](wxDialog* dialog) {
        auto* window = dynamic_cast<CPropertyDialogWindow*>(dialog);
        if (window == nullptr) {
            return int{wxID_CANCEL};
        }
        shown = dialog->GetTitle().utf8_string() + ": " + window->valueField(0)->GetValue().utf8_string();
        window->valueField(0)->SetValue("7");
        return int{wxID_OK};
    };
    runCommand(frame, cmd::ChangePointSize);
    check(shown == "Point Size Setting: 2", "point size dialog showed \"" + shown + "\"");
    check(document()->renderer().pointSize == 7, "point size 7 stored");
}

void SmokeTestApp::checkAboutBox(CMainFrame& frame) {
    std::string version;
    dialogs_.answer = [&version](wxDialog* dialog) {
        if (auto* about = dynamic_cast<CAboutDlg*>(dialog)) {
            version = about->GetTitle().utf8_string() + ": " + about->versionText().utf8_string();
            if (!about->icon()->GetBitmap().IsOk()) {
                version += " (no icon)";
            }
        }
        return int{wxID_OK};
    };
    runCommand(frame, cmd::About);
    check(version == "Orbisk: " + versionLine(kOrbiskVersionMajor, kOrbiskVersionMinor, kOrbiskVersionPatch),
          "about box \"" + version + "\"");
}

// The open dialog starts where the command line's file lies; Cancel ends the command.
void SmokeTestApp::checkOpenDialogStart(CMainFrame& frame) {
    std::string folder;
    dialogs_.answer = [&folder](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            folder = files->GetDirectory().utf8_string();
        }
        return int{wxID_CANCEL};
    };
    runCommand(frame, cmd::Open);
    const wxFileName loaded(argv[1]);
    check(folder == loaded.GetPath().utf8_string(), "open dialog starts in \"" + folder + "\"");
}

wxIMPLEMENT_APP(SmokeTestApp);
