/*
 * Checks that CoCreateGuid fills random version-4 GUIDs with the RFC 4122 variant bits, that 64
 * calls give distinct values, and that a null output pointer is rejected.
 */
#include "platform/win32/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

TEST(Guid, RandomVersionFour) {
    std::set<std::tuple<uint32_t, uint16_t, uint16_t>> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert({g.Data1, g.Data2, g.Data3});
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}
