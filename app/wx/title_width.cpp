#include "app/wx/title_width.h"

#include <wx/font.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

namespace {

// The window manager's icon and three buttons, and the margins at both ends of the bar.
constexpr int kTitleBarExtras = 4 * 24 + 2 * 20;

} // namespace

int widthForTitle(const wxTopLevelWindow& window) {
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    int width = 0;
    window.GetTextExtent(window.GetTitle(), &width, nullptr, nullptr, nullptr, &font);
    return width + kTitleBarExtras;
}

void widenToShowTitle(wxTopLevelWindow& window) {
    const int wanted = widthForTitle(window);
    const wxSize size = window.GetSize();
    if (size.x >= wanted) {
        return;
    }
    window.SetMinSize(wxSize(wanted, size.y));
    window.SetSize(wxSize(wanted, size.y));
}
