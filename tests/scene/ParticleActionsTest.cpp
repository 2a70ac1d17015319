/*
 * Checks the table of particle actions: walking it yields 18 display names in the order they are
 * shown, and looking up a name yields a pointer to its kind, or null when the table has no such
 * name.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/ParticleActions.hpp"

using namespace torvane;

TEST(ParticleActionsTest, IteratesInDisplayOrderNotSorted)
{
    ParticleActions table;
    std::vector<std::string> names;
    for (const auto& [name, kind] : table) {
        names.push_back(name);
    }
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names.front(), "Velocity");
    EXPECT_EQ(names[1], "Rotation - Always Face To Camera");
    EXPECT_EQ(names[7], "Bezier Curvel");
    EXPECT_EQ(names.back(), "Fog - By Distance");
}

TEST(ParticleActionsTest, LooksUpKindsByDisplayName)
{
    ParticleActions table;
    struct Case {
        const char* name;
        ParticleActionKind kind;
    };
    for (const Case& c : {Case{"Velocity", ParticleActionKind::Velocity},
                          Case{"UV - Sequence Picture By Life", ParticleActionKind::UvSequenceByLife},
                          Case{"Color - Flicker", ParticleActionKind::ColorFlicker}}) {
        const ParticleActionKind* kind = table.find(c.name);
        ASSERT_NE(kind, nullptr) << c.name;
        EXPECT_EQ(*kind, c.kind) << c.name;
    }
    // A lookup needs the exact stored spelling: the entry at index 7 ends in "Curvel", so "Bezier
    // Curve" misses, and so does the lower-case "velocity".
    EXPECT_EQ(table.find("Bezier Curve"), nullptr);
    EXPECT_EQ(table.find("velocity"), nullptr);
}
