#pragma once

class UserInterface;

// The user-interface options: the display unit as a radio index (0 "Metric", 1 "English"). Only the
// state lives here; the window is the desktop program's.
class CUIOptionsDlg {
public:
    explicit CUIOptionsDlg(UserInterface& ui) : ui_(ui) {}

    int m_unit = 0;

    // True after OK.
    bool doModal();

private:
    UserInterface& ui_;
};
