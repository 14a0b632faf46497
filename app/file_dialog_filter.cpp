#include "app/file_dialog_filter.h"

#include <string_view>

std::string filterExtension(const std::string& filter, int index) {
    if (index < 0)
        return {};
    // The pattern is the second field of the index-th pair.
    std::string_view rest = filter;
    for (int field = 0; field < 2 * index + 1; ++field) {
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            return {};
        rest.remove_prefix(bar + 1);
    }
    const std::string_view pattern = rest.substr(0, rest.find('|'));
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*." ||
        pattern.find_first_of("*?;", 2) != std::string_view::npos)
        return {};
    return std::string(pattern.substr(2));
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
