/*
 * Supplies the single RVPersist object, created on the first call to instance.
 */
#include "platform/zelmutil/rv_persist.h"

namespace ZELM {

RVPersist& RVPersist::instance() {
    static RVPersist* const settings = new RVPersist();
    return *settings;
}

} // namespace ZELM
