/*
 * Reports this library's build number and rejects a client built against any other.
 */
#include "exclib/math/math_dll_version.h"

#include "platform/zelmutil2/rv_dll_wrong_version.h"
#include "platform/zelmutil2/rv_text.h"

namespace ZELM {

namespace {
constexpr unsigned mathDllBuildNumber = 214;
constexpr const RVChar* mathDllDisplayName = ZELM_TEXT("ZELMMath.DLL");
} // namespace

unsigned getMathDllBuildNumber() {
    return mathDllBuildNumber;
}

void checkMathDllVersion(unsigned clientBuildNumber) {
    if (clientBuildNumber != mathDllBuildNumber) {
        // The error carries the library's build number, not the client's.
        throw ERVDLLWrongVersion(mathDllDisplayName, static_cast<int>(mathDllBuildNumber));
    }
}

} // namespace ZELM
