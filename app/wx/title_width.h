#pragma once

class wxTopLevelWindow;

// Widens a window laid out by its sizer, when needed, so that the title bar shows its title whole:
// the title in the title bar's bold font, with room for the bar's icon and buttons.
void widenToShowTitle(wxTopLevelWindow& window);

// The width a window needs for that.
int widthForTitle(const wxTopLevelWindow& window);
