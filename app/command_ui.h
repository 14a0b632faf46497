#pragma once

// What a command shows in its menu: asked for by the frame before a menu opens.
struct CCmdUI {
    bool enabled = true;
    bool checked = false;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int check = 1) { checked = check != 0; }
};
