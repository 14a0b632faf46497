/*
 * Records each result box's text and closes it with OK, except box number showAt, which is really
 * shown and passed to onShown by a 700 ms timer. Any other dialog goes once to answer; with no
 * answer, the process prints the dialog and exits with code 3.
 */
#include "tests/app/wx/expected_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <wx/msgdlg.h>

ExpectedDialogs::ExpectedDialogs() {
    shownTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        CMeasuredDlgWindow* box = shownBox_;
        shownBox_ = nullptr;
        const auto inspect = std::move(onShown);
        onShown = nullptr;
        inspect(*box);
        box->EndModal(wxID_OK);
    });
}

int ExpectedDialogs::Enter(wxDialog* dialog) {
    if (auto* box = dynamic_cast<CMeasuredDlgWindow*>(dialog)) {
        results.push_back(box->text());
        if (onShown && results.size() == showAt) {
            shownBox_ = box;
            shownTimer_.StartOnce(700);
            // Returning wxID_NONE lets the dialog show normally, so the timer can inspect it on
            // screen.
            return wxID_NONE;
        }
        return wxID_OK;
    }
    if (answer) {
        const auto next = std::move(answer);
        // Cleared before the call so the callback can install the next dialog's answer.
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
