/*
 * Converts between numbers and text in the C locale whatever locale the process uses. One C locale
 * object is created on first use and shared: formatting makes it current for the calling thread
 * while vsnprintf runs, and parsing passes it straight to strtod_l and strtol_l.
 */
#include "app/c_locale_text.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <new>

namespace {

locale_t cLocale() {
    // The static is set once, so if creation fails every later call throws bad_alloc as well.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (locale == locale_t{}) {
        throw std::bad_alloc();
    }
    return locale;
}

// Makes the C locale current for this thread for the guard's scope.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace

std::string cFormat(const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list sizing;
    // vsnprintf uses up a va_list, so the sizing pass gets a copy and the writing pass keeps the
    // original.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    // A zero length, or a negative one from a formatting error, leaves the string empty.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The extra byte is for the terminating null, which std::string has room for past its end;
        // a length of 5 writes 5 characters and the null.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

double cParseDouble(const std::string& text) {
    return strtod_l(text.c_str(), nullptr, cLocale());
}

int cParseInt(const std::string& text) {
    const long value = strtol_l(text.c_str(), nullptr, 10, cLocale());
    // long can be wider than int; on such a platform "3000000000" clamps to INT_MAX.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
