/*
 * Checks the textual shape of generated GUIDs and that 1000 made in a row hold no repeat.
 */
#include "platform/codec/Guid.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace torvane::codec;

TEST(Guid, HasUpperCaseHexGroupsOf8_4_4_4_12)
{
    std::string g = Guid::create();
    ASSERT_EQ(g.size(), 36u) << g;
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(g[i], '-') << g;
        else
            EXPECT_TRUE((g[i] >= '0' && g[i] <= '9') || (g[i] >= 'A' && g[i] <= 'F')) << g;
    }
}

TEST(Guid, SuccessiveGuidsDiffer)
{
    // A set drops duplicates, so a single repeat would leave fewer than 1000 entries.
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(Guid::create());
    EXPECT_EQ(seen.size(), 1000u);
}
