#pragma once

#include <cstddef>
#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

// Texts between the program and the toolkit. The program's texts are UTF-8, but a file name is bytes in
// the file system's encoding, which need not be UTF-8; texts that name a file carry those bytes.

// A text to show. A byte that is not part of UTF-8 shows as the replacement character, as the file
// dialog shows it, where the toolkit's own UTF-8 conversion would empty the whole text.
inline wxString displayText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        }
        if (whole) {
            shown.append(text, i, length);
            i += length;
        } else {
            shown += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return wxString::FromUTF8(shown);
}

// A file name for the toolkit, converted with the file system's encoding, so that it converts back to the
// same bytes.
inline wxString fileNameText(const std::string& path) {
    return wxString(path.c_str(), *wxConvFileName, path.size());
}

// The bytes of a file name that the toolkit gives.
inline std::string fileNameBytes(const wxString& name) {
    const wxCharBuffer bytes = name.mb_str(*wxConvFileName);
    return std::string(bytes.data(), bytes.length());
}
