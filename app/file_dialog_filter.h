#pragma once

#include <filesystem>
#include <string>

// A file dialog's filter in the form "Description (*.ext)|*.ext|...||": pairs of a description and a
// pattern.

// The extension (without its dot) of the pattern of the filter at `index`, or empty when that pattern
// names none ("*.*") or there is no such filter.
std::string filterExtension(const std::string& filter, int index);

// A name typed without extension takes the extension of the filter chosen in the dialog, or the default
// extension when no filter with one was chosen (index -1); a name with an extension stays as typed.
// The initial name as a save dialog shows it: without the default extension, which comes back on OK
// unless another is typed. GTK selects the name without its extension for typing over, so a typed
// "other.log" would otherwise become "other.log.log".
std::filesystem::path initialNameShown(const std::filesystem::path& initialName,
                                       const std::string& defaultExtension);

std::filesystem::path withChosenExtension(const std::filesystem::path& path, const std::string& filter,
                                          int filterIndex, const std::string& defaultExtension);
