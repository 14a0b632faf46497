/*
 * Gives each extension error a fixed message naming its class, returned by what().
 */
#include "platform/zelmutil/extension_errors.h"

namespace ZELM {

const char* EExtensionExists::what() const noexcept {
    return "class ZELM::EExtensionExists";
}

const char* EExtensionNotPresent::what() const noexcept {
    return "class ZELM::EExtensionNotPresent";
}

} // namespace ZELM
