#pragma once

#include "app/color_ref.h"

class UserInterface;

// The colour scheme dialog: the colours of the scan points and of the background, and whether the
// points are coloured automatically (by scan set or by Z value). Only the state lives here; the
// window is the desktop program's.
class CColorSchemeDlg {
public:
    static constexpr int kByScanSet = 0;
    static constexpr int kByZValue = 1;

    explicit CColorSchemeDlg(UserInterface& ui) : ui_(ui) {}

    COLORREF m_backgroundColor = 0;
    COLORREF m_pointColor = 0;
    int m_autoSelect = 0;  // check state of "Auto select"
    int m_colorMode = -1;  // radio index; -1 none

    // True after OK.
    bool doModal();

    // A ticked "Auto select" enables the mode radios and disables "User define"; cleared, the reverse.
    static bool modeRadiosEnabled(int autoSelect) { return autoSelect == 1; }
    static bool userDefineEnabled(int autoSelect) { return !modeRadiosEnabled(autoSelect); }

private:
    UserInterface& ui_;
};
