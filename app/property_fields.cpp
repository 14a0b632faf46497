#include "app/property_fields.h"

#include "app/c_locale_text.h"

std::string formatWithoutArguments(const std::string& label) {
    std::string shown;
    shown.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        shown.push_back(label[i]);
        if (label[i] == '%' && i + 1 < label.size() && label[i + 1] == '%') {
            ++i;
        }
    }
    return shown;
}

std::string exceedsLimitsText(const std::string& label) {
    return cFormat("\"%s\" exceeds limits!", label.c_str());
}
