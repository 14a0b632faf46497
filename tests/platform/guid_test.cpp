/*
 * Tests GUID text: printing in braced upper-case hex, parsing either case, rejecting malformed
 * text, and comparing and ordering keys.
 */
#include "platform/zelmutil/guid.h"

#include <gtest/gtest.h>

using namespace ZELM;

namespace {

constexpr GUID kKey{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(Guid, TextFormRoundTrips) {
    EXPECT_EQ(toString(kKey), "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    EXPECT_EQ(parseGuid("{0123ABCD-4567-89EF-FEDC-BA9876543210}"), kKey);
    EXPECT_EQ(parseGuid("{0123abcd-4567-89ef-fedc-ba9876543210}"), kKey);
}

TEST(Guid, MalformedTextIsRejected) {
    // Rejected in turn: empty text, no braces, a short last group, a misplaced dash, a non-hex
    // digit and a wrong closing bracket.
    for (const char* text :
         {"", "0123ABCD-4567-89EF-FEDC-BA9876543210", "{0123ABCD-4567-89EF-FEDC-BA987654321}",
          "{0123ABCD-4567-89EF-FEDCBA9876543210-}", "{0123ABCG-4567-89EF-FEDC-BA9876543210}",
          "{0123ABCD-4567-89EF-FEDC-BA9876543210)"})
        EXPECT_FALSE(parseGuid(text)) << text;
}

TEST(Guid, OrdersAndCompares) {
    GUID other = kKey;
    EXPECT_EQ(other, kKey);
    other.data4[7] = 0x11;
    EXPECT_NE(other, kKey);
    // Only the last byte changes, from 0x10 to 0x11, so the ordering must reach data4[7].
    EXPECT_LT(kKey, other);
}

} // namespace
