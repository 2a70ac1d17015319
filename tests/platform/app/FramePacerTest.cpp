/*
 * Checks how FramePacer turns a frame rate into due times; the tests pass the time in as numbers,
 * so no clock is needed.
 */
#include <gtest/gtest.h>

#include "platform/app/FramePacer.hpp"

using torvane::app::FramePacer;

namespace {

TEST(FramePacer, FrameRateIsClampedTo30Through60)
{
    struct Case {
        int asked, got;
    };
    for (auto c : {Case{120, 60}, Case{10, 30}, Case{45, 45}, Case{0, 30}, Case{60, 60}}) {
        EXPECT_EQ(FramePacer(c.asked).frameRate(), c.got) << c.asked;
    }
}

TEST(FramePacer, FirstFrameIsDueAtOnceThenOnePeriodApart)
{
    // 50 frames a second make a period of 20 ms, so at 5 there are 15 left.
    FramePacer pacer(50);
    EXPECT_TRUE(pacer.due(0));
    pacer.frameShown(0);
    EXPECT_FALSE(pacer.due(19.9));
    EXPECT_DOUBLE_EQ(pacer.msUntilDue(5), 15);
    EXPECT_TRUE(pacer.due(20));
}

TEST(FramePacer, LateFramesKeepTheCadenceWithoutDrift)
{
    FramePacer pacer(50);
    pacer.frameShown(0);
    pacer.frameShown(23);  // shown 3 ms late: the next is still due at 40
    EXPECT_DOUBLE_EQ(pacer.msUntilDue(23), 17);
}

TEST(FramePacer, AfterAStallItRestartsFromNowInsteadOfBursting)
{
    FramePacer pacer(50);
    pacer.frameShown(0);
    // Many periods were missed; the next frame is due at 520, one period from now, with no
    // catching up.
    pacer.frameShown(500);
    EXPECT_FALSE(pacer.due(519));
    EXPECT_TRUE(pacer.due(520));
}

}  // namespace
