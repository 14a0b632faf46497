/*
 * Builds each error's what-text as it is constructed: base constructors run first, so levels are
 * appended from the root down to the thrown class.
 */
#include "errors/rv_exception.h"

namespace ZELM {

ERVException::ERVException(const char*) { _appendLevel("class ZELM::ERVException", nullptr); }

ERVException::~ERVException() = default;

const char* ERVException::what() const noexcept { return whatText_.c_str(); }

void ERVException::_appendLevel(const char* typeName, const char* description) {
    whatText_ += typeName;
    whatText_ += "\n\t";
    if (description != nullptr && *description != '\0') {
        whatText_ += description;
        whatText_ += "\n\t";
    }
}

// passesDescription picks what the base receives (the description or NO_WHAT); takesDescription
// picks whether this level prints it.
#define ZELM_DEFINE_EXCEPTION(Name, Base, takesDescription, passesDescription)                          \
    Name::Name(const char* description) : Base(passesDescription ? description : NO_WHAT) {              \
        _appendLevel("class ZELM::" #Name, takesDescription ? description : nullptr);                   \
    }
ZELM_EXCEPTION_TABLE(ZELM_DEFINE_EXCEPTION)
#undef ZELM_DEFINE_EXCEPTION

} // namespace ZELM
