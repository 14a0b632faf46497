/*
 * Defines the math exception constructors from the exception table. Each base passes itself to
 * _insertClass only after its own base is built, so a concrete class, constructed on top, hands
 * its detail text (Detail kind only) and message code to bases already registered.
 */
#include "exclib/math/math_exceptions.h"

namespace ZELM {

EMathException::EMathException() : ERVException() {
    _insertClass(*this);
}

EMathException::~EMathException() = default;

EMathIOException::EMathIOException() : EMathException() {
    _insertClass(*this);
}

EMathIOException::~EMathIOException() = default;

// Details first, in argument order, each as a copy; the message code last.
#define ZELM_MATH_DETAILS_None
#define ZELM_MATH_DETAILS_Detail _addDescriptionSpecific(detail);

#define ZELM_DEFINE_MATH_EXCEPTION(Name, Base, code, kind)                                                   \
    Name::Name(ZELM_MATH_PARAMETERS_##kind) : Base() {                                                       \
        ZELM_MATH_DETAILS_##kind _processException(*this, code);                                             \
    }                                                                                                        \
    Name::~Name() = default;
// One constructor and destructor per table row.
ZELM_MATH_EXCEPTION_TABLE(ZELM_DEFINE_MATH_EXCEPTION)
#undef ZELM_DEFINE_MATH_EXCEPTION

} // namespace ZELM
