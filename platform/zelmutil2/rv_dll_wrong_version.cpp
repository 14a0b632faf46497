/*
 * The library name and build number become the details, then code 17001 is processed, which names
 * ERVDLLWrongVersion last in the message.
 */
#include "platform/zelmutil2/rv_dll_wrong_version.h"

namespace ZELM {

ERVDLLWrongVersion::ERVDLLWrongVersion(const RVChar* libraryName, int buildNumber) : ERVDLLException() {
    _addDescriptionSpecific(RVString(libraryName));
    _addDescriptionSpecific(buildNumber);
    _processException(*this, messageCode);
}

ERVDLLWrongVersion::~ERVDLLWrongVersion() = default;

} // namespace ZELM
