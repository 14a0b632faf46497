#pragma once

#include <optional>
#include <span>
#include <string_view>

// The scan-file formats that the document opens and saves.
enum class ScanFileKind { Bin, Raw, Xml, Dat, Img, Lmb, Lml, Xyz, Asc, Tfm };

struct ScanFileExtension {
    std::string_view extension; // small letters, with the dot
    ScanFileKind kind;
};

// The kind of the first extension in `extensions` that occurs anywhere in `name`, written in small
// letters, in capitals or with a capital first letter (".bin", ".BIN", ".Bin").
std::optional<ScanFileKind> findScanFileKind(std::string_view name,
                                             std::span<const ScanFileExtension> extensions);
