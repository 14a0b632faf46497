#pragma once

#include "platform/zelmutil2/rv_dll_exception.h"
#include "platform/zelmutil2/rv_text.h"
#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// A library was built with another build number than the client expects. The details are the
// library's display name and the library's own build number.
class ZELM_EXPORT ERVDLLWrongVersion : public ERVDLLException {
public:
    static constexpr int messageCode = 17001;

    ERVDLLWrongVersion(const RVChar* libraryName, int buildNumber);
    ~ERVDLLWrongVersion() override;
};

} // namespace ZELM
