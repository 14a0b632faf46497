#pragma once

#include "platform/zelmutil2/rv_exception.h"
#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// Level of the errors about a library itself (rather than about the work it was asked to do).
class ZELM_EXPORT ERVDLLException : public ERVException {
public:
    ~ERVDLLException() override;

protected:
    ERVDLLException();
};

} // namespace ZELM
