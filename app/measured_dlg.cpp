/*
 * Shows the result text through the user interface and splits that text into the lines its field
 * displays.
 */
#include "app/measured_dlg.h"

#include "app/c_locale_text.h"
#include "app/user_interface.h"

void CMeasuredDlg::doModal() {
    // The text is passed as an argument to "%s", so any '%' it contains is shown as it stands and
    // never read as a format.
    ui_.showResult(cFormat("%s", m_text.c_str()));
}

std::vector<std::string> CMeasuredDlg::displayLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // Splits at each CR LF only, so a lone CR or LF stays inside its line; "a\r\nb\r\n" gives "a",
    // "b" and a final empty line, and empty text gives one empty line.
    for (;;) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}
