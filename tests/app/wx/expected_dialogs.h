#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "app/wx/measured_dlg_window.h"

// Result boxes are read and dismissed; anything else is a failure of the run.
class ExpectedDialogs : public wxModalDialogHook {
public:
    ExpectedDialogs();

    std::vector<std::string> results;
    // The answer to the next dialog that is not a result box: fills it as a user would.
    std::function<int(wxDialog*)> answer;
    // When set, result box number showAt (counting from 1) is really shown and handed to it once on
    // the screen.
    std::function<void(CMeasuredDlgWindow&)> onShown;
    std::size_t showAt = 0;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    wxTimer shownTimer_;
    CMeasuredDlgWindow* shownBox_ = nullptr;
};
