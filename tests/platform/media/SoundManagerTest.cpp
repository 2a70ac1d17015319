/*
 * Plays a generated tone through the dummy audio driver and checks which instances live and how
 * loud they are. play() answers an instance number, or 0 when nothing starts, and that number is
 * the key for later volume, fade and playing queries. Fades follow a manual clock: a test advances
 * it, calls update() to apply the elapsed time, then reads the volume. The device itself runs in
 * real time, apart from that clock.
 */
#include "platform/media/SoundManager.hpp"

#include <gtest/gtest.h>

#include "platform/app/ManualClock.hpp"
#include "platform/media/TestWav.hpp"

namespace torvane::media {
namespace {

using torvane::testing::makeWav;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // device or its tone.
        ASSERT_TRUE(sounds.open()) << "the dummy audio driver should open";
        // Long enough that the dummy device, which plays in real time, never ends it mid-test.
        ASSERT_TRUE(sounds.addSound("tone", makeWav(30)));
    }

    // Must stay declared before `sounds`, which is constructed from it: members are built in this
    // order and destroyed in reverse.
    app::ManualClock clock;
    SoundManager sounds{clock};
};

TEST_F(SoundManagerTest, ANameKeepsItsFirstSound)
{
    EXPECT_TRUE(sounds.addSound("tone", {1, 2, 3}));  // not decoded again: the first stays
    EXPECT_EQ(sounds.soundCount(), 1u);
    EXPECT_NE(sounds.play("tone"), 0u);
}

TEST_F(SoundManagerTest, DamagedBytesAreRefusedWithAReason)
{
    const std::vector<std::uint8_t> wav = makeWav(1);
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'},
        // A WAV header that promises more than it holds.
        std::vector<std::uint8_t>(wav.begin(), wav.begin() + 30),
    };
    for (const auto& bytes : damaged) {
        std::string error;
        EXPECT_FALSE(sounds.addSound("bad", bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(sounds.hasSound("bad"));
    }
}

TEST_F(SoundManagerTest, PlaysWithItsVolumeAndUnknownNamesPlayNothing)
{
    const SoundInstance half = sounds.play("tone", 0.5, 0, -1, true);
    ASSERT_NE(half, 0u);
    EXPECT_TRUE(sounds.playing(half));
    // Mixer volume runs up to 128, so 0.5 gives 64.
    EXPECT_EQ(sounds.mixerVolume(half), 64);
    EXPECT_EQ(sounds.play("missing"), 0u);
    EXPECT_EQ(sounds.play("tone", 1, 31000), 0u) << "a start past the end plays nothing";
    EXPECT_NE(sounds.play("tone", 1, 1000, 0, true), 0u);
}

TEST_F(SoundManagerTest, OverlapRules)
{
    const SoundInstance first = sounds.play("tone");
    // The last two flags decide what happens when the name is already playing. With both false the
    // new request is dropped; the last one true ends the old instance and starts a new one; the
    // one before it true lets both sound together.
    EXPECT_EQ(sounds.play("tone", 1, 0, 0, false, false), 0u) << "no interrupt: the playing one goes on";
    EXPECT_TRUE(sounds.playing(first));
    const SoundInstance second = sounds.play("tone", 1, 0, 0, false, true);
    EXPECT_NE(second, 0u);
    EXPECT_FALSE(sounds.playing(first)) << "interrupted";
    const SoundInstance third = sounds.play("tone", 1, 0, 0, true);
    EXPECT_TRUE(sounds.playing(second));
    EXPECT_TRUE(sounds.playing(third));
    EXPECT_EQ(sounds.playingCount(), 2u);
}

TEST_F(SoundManagerTest, FadeInReachesItsEndOnTheClock)
{
    const SoundInstance s = sounds.play("tone", 0.8);
    sounds.fade(s, 0, 0.8, 1000);
    // The start volume applies at once, before any update().
    EXPECT_DOUBLE_EQ(sounds.volume(s), 0);
    clock.advance(500);
    sounds.update();
    EXPECT_NEAR(sounds.volume(s), 0.4, 1e-9);
    // This brings the total to 1100 ms, past the end of the fade, and the volume must stop at 0.8
    // and not overshoot.
    clock.advance(600);
    sounds.update();
    EXPECT_DOUBLE_EQ(sounds.volume(s), 0.8);
    EXPECT_TRUE(sounds.playing(s));
}

TEST_F(SoundManagerTest, FadeOutEndsTheSound)
{
    const SoundInstance s = sounds.play("tone", 0.6, 0, -1);
    sounds.fadeTo(s, 0, 1000);
    clock.advance(250);
    sounds.update();
    // A quarter of the way from 0.6 to 0 leaves 0.6 * 0.75 = 0.45.
    EXPECT_NEAR(sounds.volume(s), 0.45, 1e-9);
    clock.advance(750);
    sounds.update();
    EXPECT_FALSE(sounds.playing(s));
    EXPECT_EQ(sounds.playingCount(), 0u);
}

TEST_F(SoundManagerTest, AFadeAskedDuringAnotherFollowsIt)
{
    const SoundInstance s = sounds.play("tone", 1);
    sounds.fade(s, 0, 1, 1000);
    // Waits for the fade-in, so it covers 1000 to 2000 ms and starts from volume 1. Had it
    // replaced the fade-in, the volume would have started falling from 0.
    sounds.fadeTo(s, 0, 1000);
    clock.advance(1000);
    sounds.update();
    EXPECT_DOUBLE_EQ(sounds.volume(s), 1) << "the fade-in ran to its end first";
    clock.advance(500);
    sounds.update();
    EXPECT_NEAR(sounds.volume(s), 0.5, 1e-9);
    clock.advance(500);
    sounds.update();
    EXPECT_FALSE(sounds.playing(s));
}

TEST_F(SoundManagerTest, PausedFadesStandStill)
{
    const SoundInstance s = sounds.play("tone", 1);
    sounds.fadeTo(s, 0, 1000);
    clock.advance(500);
    // No update() comes between the advance and the pause, yet the 500 ms already passed must
    // count while the next 5000 must not. After resuming, 250 ms more make 750 of 1000, which
    // leaves 0.25.
    sounds.pauseAll();
    clock.advance(5000);
    sounds.update();
    EXPECT_TRUE(sounds.playing(s)) << "a paused instance still exists";
    EXPECT_NEAR(sounds.volume(s), 0.5, 1e-9);
    sounds.resumeAll();
    clock.advance(250);
    sounds.update();
    EXPECT_NEAR(sounds.volume(s), 0.25, 1e-9);
}

TEST_F(SoundManagerTest, MuteSilencesWithoutLosingVolumes)
{
    const SoundInstance s = sounds.play("tone", 0.5);
    sounds.setMute(true);
    EXPECT_EQ(sounds.mixerVolume(s), 0);
    // Started with overlap allowed, so the first instance survives and both can be checked once
    // the mute is lifted.
    const SoundInstance t = sounds.play("tone", 1, 0, 0, true);
    EXPECT_EQ(sounds.mixerVolume(t), 0) << "a sound started while muted is silent too";
    sounds.setMute(false);
    EXPECT_EQ(sounds.mixerVolume(s), 64);
    EXPECT_EQ(sounds.mixerVolume(t), 128);
}

TEST_F(SoundManagerTest, RemoveAllStopsAndForgets)
{
    const SoundInstance s = sounds.play("tone");
    sounds.removeAll();
    EXPECT_FALSE(sounds.playing(s));
    EXPECT_FALSE(sounds.hasSound("tone"));
    // A removed name behaves like one never added, so it has to be added again before it can play.
    EXPECT_EQ(sounds.play("tone"), 0u);
}

}  // namespace
}  // namespace torvane::media
