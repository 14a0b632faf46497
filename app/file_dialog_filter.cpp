/*
 * Names for file dialogs: the extension of a filter's pattern, the initial name shown without its
 * default extension, and a typed name completed with an extension.
 */
#include "app/file_dialog_filter.h"

#include <cctype>
#include <string_view>

std::string filterExtension(const std::string& filter, int index) {
    if (index < 0)
        return {};
    // The pattern is the second field of the index-th pair.
    std::string_view rest = filter;
    // Skips 2 * index + 1 bars: for index 1 in "A (*.a)|*.a|B (*.b)|*.b||", three bars lead to
    // "*.b".
    for (int field = 0; field < 2 * index + 1; ++field) {
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            return {};
        rest.remove_prefix(bar + 1);
    }
    const std::string_view pattern = rest.substr(0, rest.find('|'));
    // Accepts only "*." followed by at least one more character, with no further wildcard or ';',
    // so "*.*" and "*.a;*.b" both give empty.
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*." ||
        pattern.find_first_of("*?;", 2) != std::string_view::npos)
        return {};
    return std::string(pattern.substr(2));
}

std::filesystem::path initialNameShown(const std::filesystem::path& initialName,
                                       const std::string& defaultExtension) {
    const std::string extension = initialName.extension().string();
    // extension() includes its dot, hence the +1. The match below ignores case, so "LOG" matches
    // "log".
    if (defaultExtension.empty() || extension.size() != defaultExtension.size() + 1)
        return initialName;
    for (std::size_t i = 0; i < defaultExtension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(extension[i + 1])) !=
            std::tolower(static_cast<unsigned char>(defaultExtension[i])))
            return initialName;
    return initialName.parent_path() / initialName.stem();
}

std::filesystem::path withChosenExtension(const std::filesystem::path& path, const std::string& filter,
                                          int filterIndex, const std::string& defaultExtension) {
    if (path.has_extension())
        return path;
    std::string extension = filterExtension(filter, filterIndex);
    if (extension.empty())
        extension = defaultExtension;
    if (extension.empty())
        return path;
    std::filesystem::path named = path;
    named += "." + extension;
    return named;
}
