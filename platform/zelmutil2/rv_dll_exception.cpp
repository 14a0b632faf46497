/*
 * Reports ERVDLLException as a level of the message during construction.
 */
#include "platform/zelmutil2/rv_dll_exception.h"

namespace ZELM {

ERVDLLException::ERVDLLException() : ERVException() {
    _insertClass(*this);
}

ERVDLLException::~ERVDLLException() = default;

} // namespace ZELM
