/*
 * Checks that RVPersist::instance returns one shared object whose extractor format starts at 3 and
 * keeps what is set; the default is restored afterwards for later tests.
 */
#include "platform/zelmutil/rv_persist.h"

#include <gtest/gtest.h>

using namespace ZELM;

TEST(RVPersist, OneObjectWritingEveryOptionalElementByDefault) {
    RVPersist& settings = RVPersist::instance();
    EXPECT_EQ(&settings, &RVPersist::instance());
    EXPECT_EQ(settings.getExtractorFormat(), 3);
    settings.setExtractorFormat(0);
    EXPECT_EQ(RVPersist::instance().getExtractorFormat(), 0);
    settings.setExtractorFormat(RVPersist::DEFAULT_EXTRACTOR_FORMAT);
}
