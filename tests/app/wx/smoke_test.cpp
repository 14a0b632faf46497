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
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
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

namespace {

// Result boxes are read and dismissed; anything else is a failure of the run.
class ExpectedDialogs : public wxModalDialogHook {
public:
    std::vector<std::string> results;
    // The answer to the next dialog that is not a result box: fills it as a user would.
    std::function<int(wxDialog*)> answer;

protected:
    int Enter(wxDialog* dialog) override {
        if (const auto* box = dynamic_cast<CMeasuredDlgWindow*>(dialog)) {
            results.push_back(box->text());
            return wxID_OK;
        }
        if (answer) {
            const auto next = std::move(answer);
            answer = nullptr;
            return next(dialog);
        }
        std::string what = dialog->GetTitle().utf8_string();
        if (const auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            what += ": " + message->GetMessage().utf8_string();
        }
        std::fprintf(stderr, "FAIL: unexpected dialog \"%s\"\n", what.c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }
    void Exit(wxDialog*) override {}
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The number after `label` in `text`; NaN when the label is missing.
double numberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

class SmokeTestApp : public CRVDataViewApp {
public:
    bool OnInit() override {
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

    int OnRun() override {
        const int code = CRVDataViewApp::OnRun();
        return failures_ == 0 && finished_ ? code : 1;
    }

private:
    void check(bool ok, const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
        if (!ok) {
            ++failures_;
        }
    }

    // Waits for the view's first frame (at most 30 s), then runs the checks once.
    void step() {
        CMainFrame* frame = mainFrame();
        if (frame == nullptr) {
            return;
        }
        if (!frame->view()->isBound() && ++ticks_ < 300) {
            return;
        }
        ticker_.Stop();
        check(frame->view()->isBound(), "the view's context is bound");
        check(frame->GetTitle() == "Orbisk - started", "title \"" + frame->GetTitle().utf8_string() + "\"");
        checkMenuBar(*frame);
        checkStatusBar(*frame);
        check(document()->scanSetCount() == 3, "three scan sets loaded");
        checkViewNotBlank(*frame->view());
        runSingleSphereTarget(*frame);
        runSphere(*frame);
        changePointSize(*frame);
        checkKeysAndDrags(*frame);
        checkAboutBox(*frame);
        finished_ = true;
        runCommand(*frame, cmd::Exit);
    }

    // The bar as the program has always rebuilt it at start-up.
    void checkMenuBar(CMainFrame& frame) {
        wxMenuBar* bar = frame.GetMenuBar();
        const char* const titles[] = {"File", "Verify", "Filters", "Tools", "&View", "Options", "&Help"};
        check(bar->GetMenuCount() == std::size(titles), std::to_string(bar->GetMenuCount()) + " menus");
        for (std::size_t i = 0; i < std::size(titles) && i < bar->GetMenuCount(); ++i) {
            check(bar->GetMenuLabel(i) == titles[i], "menu " + bar->GetMenuLabel(i).utf8_string());
        }
        const wxMenuItemList& options = bar->GetMenu(5)->GetMenuItems();
        check(options.size() == 3 && options[0]->GetItemLabel() == "User Interface" && options[1]->IsSeparator() &&
                  options[2]->GetItemLabel() == "Feature Specific",
              "Options: User Interface, separator, Feature Specific");
        check(bar->FindItem(cmd::System) == nullptr && bar->FindItem(cmd::AlgorithmsCommon) == nullptr,
              "no System and no Algorithms Common item");
        frame.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        check(!bar->IsEnabled(cmd::WeightedAverage) && !bar->IsEnabled(cmd::OverlapMinimization) &&
                  bar->IsEnabled(cmd::SingleSphereTarget) && bar->IsEnabled(cmd::Open),
              "filters and tools disabled, verification and open enabled");
        check(bar->IsChecked(cmd::Shading) && !bar->IsChecked(cmd::UsePerspectiveProjection),
              "check marks follow the renderer's shading and perspective");
    }

    // Panes from left to right, and the progress bar inside the "Progress" pane twice over.
    void checkStatusBar(CMainFrame& frame) {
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
                      gauge->GetRect() == pane,
                  "progress bar at 5 of 100 in the Progress pane");
            frame.setProgress(60);
            check(gauge != nullptr && gauge->GetValue() == 60, "progress at 60");
            frame.endProgress();
            check(frame.progressBar() == nullptr && bar->GetStatusText(1) == "Status OK", "Status OK");
        }
    }

    // Draws one frame into the back buffer without showing it and reads it back.
    void checkViewNotBlank(CRVDataViewView& view) {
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

    void runSingleSphereTarget(CMainFrame& frame) {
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
    void runSphere(CMainFrame& frame) {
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

    void runCommand(CMainFrame& frame, int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(&frame);
        frame.GetEventHandler()->ProcessEvent(command);
    }

    // Lets the display deliver what was simulated.
    static void settle() {
        for (int i = 0; i < 30; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    }

    std::array<float, 16> orientation() {
        std::array<float, 16> matrix{};
        document()->renderer().getBallController()->getOrientation().getRotationMatrix(matrix.data());
        return matrix;
    }

    // The keys reach the view through the accelerators; drags turn the trackball (left) and zoom (right).
    void checkKeysAndDrags(CMainFrame& frame) {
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
        check(initial[0] == 1.0f && initial[5] == 1.0f && initial[10] == 1.0f, "F7 restores the initial orientation");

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
    void changePointSize(CMainFrame& frame) {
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

    void checkAboutBox(CMainFrame& frame) {
        std::string version;
        dialogs_.answer = [&version](wxDialog* dialog) {
            if (auto* about = dynamic_cast<CAboutDlg*>(dialog)) {
                version = about->GetTitle().utf8_string() + ": " + about->versionText().utf8_string();
            }
            return int{wxID_OK};
        };
        runCommand(frame, cmd::About);
        check(version == "Orbisk: " + versionLine(kOrbiskVersionMajor, kOrbiskVersionMinor, kOrbiskBuildNumber),
              "about box \"" + version + "\"");
    }

    ExpectedDialogs dialogs_;
    wxTimer ticker_;
    int ticks_ = 0;
    int failures_ = 0;
    bool finished_ = false;
};

} // namespace

wxIMPLEMENT_APP(SmokeTestApp);
