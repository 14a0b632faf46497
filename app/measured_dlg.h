#pragma once

#include <string>
#include <vector>

class UserInterface;

// The result box: a read-only, fixed-width text with a "Dismiss" button. Only the text lives here;
// the window is the desktop program's.
class CMeasuredDlg {
public:
    explicit CMeasuredDlg(UserInterface& ui) : ui_(ui) {}

    std::string m_text;

    // Modal: returns once the box has been dismissed.
    void doModal();

    // The lines the text field shows: it breaks lines at CR LF only.
    static std::vector<std::string> displayLines(const std::string& text);

private:
    UserInterface& ui_;
};
