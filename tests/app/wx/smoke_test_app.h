#pragma once

#include <array>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/wx/main_frame.h"
#include "app/wx/measured_dlg_window.h"
#include "app/wx/rv_data_view_app.h"
#include "app/wx/rv_data_view_view.h"
#include "tests/app/wx/expected_dialogs.h"

// The smoke run: the program's own application, which waits for the view's first frame and then runs
// every check once, in order, counting the failures.
class SmokeTestApp : public CRVDataViewApp {
public:
    bool OnInit() override;
    bool processShellCommand() override;
    int OnRun() override;

private:
    void check(bool ok, const std::string& what);
    void step();
    void checkPlacement(CMainFrame& frame);
    void checkDialogTitles(CMainFrame& frame);
    void checkMenuBar(CMainFrame& frame);
    void checkStatusBar(CMainFrame& frame);
    void checkViewNotBlank(CRVDataViewView& view);
    static std::string rectText(const wxRect& r);
    void checkShownResultBox(CMeasuredDlgWindow& box, CMainFrame& frame);
    void runSingleSphereTarget(CMainFrame& frame);
    void runSphere(CMainFrame& frame);
    void runCommand(CMainFrame& frame, int id);
    static void settle();
    std::array<float, 16> orientation();
    void checkKeysAndDrags(CMainFrame& frame);
    void changePointSize(CMainFrame& frame);
    void checkAboutBox(CMainFrame& frame);
    void checkOpenDialogStart(CMainFrame& frame);

    // The stitching, with the user's input while it runs (smoke_stitching.cpp).
    bool stitchSample(CMainFrame& frame);
    void inputWhileStitching(CMainFrame& frame);
    void dragStep(wxTimerEvent&);
    void tryClose(wxTimerEvent&);
    std::vector<double> firstPoints();

    ExpectedDialogs dialogs_;
    wxTimer ticker_;
    std::string titleAfterCommandLine_;
    int ticks_ = 0;
    int failures_ = 0;
    bool finished_ = false;
    // The stitching's state between its timer ticks.
    bool closeTried_ = false;
    static constexpr int kDragSteps = 5;
    wxUIActionSimulator simulator_;
    int dragStep_ = 0;
    std::array<float, 16> dragStart_{};
    bool turnedWhileStitching_ = false;
    bool keyPressed_ = false;
    bool closeAccepted_ = false;
};
