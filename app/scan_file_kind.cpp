/*
 * Finds a file's scan format by searching its name for each known extension in three spellings.
 * The first table entry that matches wins, so table order settles overlaps.
 */
#include "app/scan_file_kind.h"

#include <cctype>
#include <string>

namespace {

bool containsSpelling(std::string_view name, std::string_view lower) {
    std::string upper(lower), capital(lower);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (capital.size() > 1)
        capital[1] = upper[1]; // after the dot
    return name.find(lower) != std::string_view::npos || name.find(upper) != std::string_view::npos ||
           name.find(capital) != std::string_view::npos;
}

} // namespace

std::optional<ScanFileKind> findScanFileKind(std::string_view name,
                                             std::span<const ScanFileExtension> extensions) {
    for (const ScanFileExtension& entry : extensions)
        if (containsSpelling(name, entry.extension))
            return entry.kind;
    return std::nullopt;
}
