#pragma once

#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

// Texts between the program and the toolkit. The program's texts are UTF-8, but a file name is bytes in
// the file system's encoding, which need not be UTF-8; texts that name a file carry those bytes.

// A text to show. A byte that is not UTF-8 shows as an octal escape ("\377"), where the toolkit's own
// UTF-8 conversion would empty the whole text.
inline wxString displayText(const std::string& text) {
    static const wxMBConvUTF8 lenient(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL);
    return wxString(text.c_str(), lenient, text.size());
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
