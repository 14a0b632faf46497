#pragma once

#include <cstddef>

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// The application icon (a scanner head sweeping its line over a sphere), compiled in at the sizes
// the desktop asks for.
struct AppIconImage {
    const unsigned char* png;
    std::size_t size;
};

extern const AppIconImage kAppIconImages[];
extern const std::size_t kAppIconImageCount;

// Every size, for the main window and the task bar.
wxIconBundle appIcons();

// The icon at the given size (the nearest larger one scaled down), for the about box.
wxBitmap appIconBitmap(int size);
