#pragma once

#include <exception>
#include <string>

#include "errors/exception_table.h"
#include "errors/no_what.h"

namespace ZELM {

// Root of every error the system raises. The what-text is built once, level by level from the root
// to the thrown class, so a copy taken as any base still names the class that was thrown.
class ERVException : public std::exception {
public:
    explicit ERVException(const char* description = NO_WHAT);
    ~ERVException() override;

    const char* what() const noexcept override;

protected:
    // Appends "<typeName>\n\t" and, when the description is not null or empty, "<description>\n\t".
    void _appendLevel(const char* typeName, const char* description);

private:
    std::string whatText_;
    std::string secondText_; // never set by the system; kept so copies carry it
};

#define ZELM_DECLARE_EXCEPTION(Name, Base, takesDescription, passesDescription)                         \
    class Name : public Base {                                                                           \
    public:                                                                                              \
        explicit Name(const char* description = NO_WHAT);                                               \
    };
ZELM_EXCEPTION_TABLE(ZELM_DECLARE_EXCEPTION)
#undef ZELM_DECLARE_EXCEPTION

} // namespace ZELM
