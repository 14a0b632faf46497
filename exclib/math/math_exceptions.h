#pragma once

#include "exclib/math/math_exception_table.h"
#include "platform/zelmutil2/rv_exception.h"
#include "platform/zelmutil2/rv_text.h"
#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// Exceptions of the math library as its clients see them. None holds data of its own: each concrete
// class hands its details and its message code to the root, which makes the message.
class ZELM_EXPORT EMathException : public ERVException {
public:
    ~EMathException() override;

protected:
    EMathException();
};

class ZELM_EXPORT EMathIOException : public EMathException {
public:
    ~EMathIOException() override;

protected:
    EMathIOException();
};

#define ZELM_MATH_EXPLICIT_None
#define ZELM_MATH_EXPLICIT_Detail explicit
#define ZELM_MATH_PARAMETERS_None
#define ZELM_MATH_PARAMETERS_Detail RVString detail

#define ZELM_DECLARE_MATH_EXCEPTION(Name, Base, code, kind)                                                  \
    class ZELM_EXPORT Name : public Base {                                                                   \
    public:                                                                                                  \
        ZELM_MATH_EXPLICIT_##kind Name(ZELM_MATH_PARAMETERS_##kind);                                         \
        ~Name() override;                                                                                    \
    };
ZELM_MATH_EXCEPTION_TABLE(ZELM_DECLARE_MATH_EXCEPTION)
#undef ZELM_DECLARE_MATH_EXCEPTION

} // namespace ZELM
