#include "app/property_fields.h"

#include <cmath>
#include <numbers>

#include "app/c_locale_text.h"
#include "app/unit_system.h"

namespace {

// Past this many decimals a fixed-point text would mostly show zeros.
constexpr int kMostDecimals = 40;

double toShown(Stored stored, double value) {
    switch (stored) {
    case Stored::Micrometres:
        return toDisplayUnits(value);
    case Stored::Radians:
        return value * 180.0 / std::numbers::pi;
    case Stored::AsShown:
        break;
    }
    return value;
}

double toStored(Stored stored, double shown) {
    switch (stored) {
    case Stored::Micrometres:
        return fromDisplayUnits(shown);
    case Stored::Radians:
        return shown * std::numbers::pi / 180.0;
    case Stored::AsShown:
        break;
    }
    return shown;
}

} // namespace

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

// A text that reads back as the shown double stops the search: more decimals read back the same. When
// even that does not convert back to the stored value, the unchanged text still stores it exactly.
std::string shownText(const DoubleField& field) {
    const double stored = *field.value;
    const double shown = toShown(field.stored, stored);
    if (!std::isfinite(shown)) {
        return cFormat("%.*lf", field.decimals, shown);
    }
    for (int decimals = field.decimals; decimals <= kMostDecimals; ++decimals) {
        std::string text = cFormat("%.*lf", decimals, shown);
        const double read = cParseDouble(text);
        if (read == shown || toStored(field.stored, read) == stored) {
            return text;
        }
    }
    return cFormat("%.17g", shown);
}

ConfirmedValue confirmedValue(const DoubleField& field, const std::string& text, bool unchanged) {
    if (unchanged) {
        return {toShown(field.stored, *field.value), *field.value};
    }
    const double shown = cParseDouble(text);
    return {shown, toStored(field.stored, shown)};
}
