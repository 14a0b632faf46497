// Smoke test of the desktop program under a virtual display: the program's own application, frame,
// view and dialogs, with a modal-dialog hook that answers the boxes the run expects and ends the run
// at once on any other.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/wx/command_ids.h"
#include "app/wx/main_frame.h"
#include "app/wx/measured_dlg_window.h"
#include "app/wx/rv_data_view_app.h"
#include "app/wx/rv_data_view_view.h"

namespace {

// Result boxes are read and dismissed; anything else is a failure of the run.
class ExpectedDialogs : public wxModalDialogHook {
public:
    std::vector<std::string> results;

protected:
    int Enter(wxDialog* dialog) override {
        if (const auto* box = dynamic_cast<CMeasuredDlgWindow*>(dialog)) {
            results.push_back(box->text());
            return wxID_OK;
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
        check(document()->scanSetCount() == 3, "three scan sets loaded");
        checkViewNotBlank(*frame->view());
        runSingleSphereTarget(*frame);
        finished_ = true;
        frame->Close();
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

    ExpectedDialogs dialogs_;
    wxTimer ticker_;
    int ticks_ = 0;
    int failures_ = 0;
    bool finished_ = false;
};

} // namespace

wxIMPLEMENT_APP(SmokeTestApp);
