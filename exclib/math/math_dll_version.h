#pragma once

#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// Build number of this library.
ZELM_EXPORT unsigned getMathDllBuildNumber();

// Returns when the client was built against this library's build number; throws ERVDLLWrongVersion
// with the library's display name and its own build number otherwise.
ZELM_EXPORT void checkMathDllVersion(unsigned clientBuildNumber);

} // namespace ZELM
