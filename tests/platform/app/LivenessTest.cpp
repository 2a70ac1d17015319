/*
 * Pins down when a watch taken from a Liveness counts as expired: after the owner ends, renews or
 * is destroyed. The last test puts this to work in a callback that holds a bare owner pointer and
 * asks its watch before using it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/app/Liveness.hpp"

using torvane::app::Liveness;

namespace {

TEST(Liveness, WatchLivesUntilTheOwnerEndsIt)
{
    Liveness life;
    const Liveness::Watch watch = life.watch();
    EXPECT_FALSE(watch.expired());
    life.end();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(life.ended());
    EXPECT_TRUE(life.watch().expired()) << "a watch taken after the end is born expired";
}

TEST(Liveness, DestructionExpiresAWatchThatOutlivesTheOwner)
{
    std::optional<Liveness> life(std::in_place);
    const Liveness::Watch watch = life->watch();
    life.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Liveness, RenewalExpiresEarlierWatchesOnly)
{
    Liveness life;
    const Liveness::Watch first = life.watch();
    // Renewing cuts off the watches handed out so far without ending the life: first expires,
    // while second, taken afterwards, is live.
    life.renew();
    const Liveness::Watch second = life.watch();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_FALSE(life.ended());
    life.end();
    // Renewing after the end lets new watches live again, but it must not revive second, which was
    // taken before the end.
    life.renew();
    EXPECT_TRUE(second.expired()) << "an ended life stays ended for its old watches";
    EXPECT_FALSE(life.watch().expired());
}

TEST(Liveness, DefaultWatchIsExpired) { EXPECT_TRUE(Liveness::Watch().expired()); }

// The use it is made for: an owner disposed or destroyed before its callback runs hears nothing.
TEST(Liveness, CallbackOfADisposedOrDestroyedOwnerDoesNotRun)
{
    int heard = 0;
    struct Owner {
        Liveness life;
        int* heard;
        std::function<void()> later()
        {
            // The watch is copied into the closure beside the raw this, so it can still be asked
            // once the owner is gone. The test has to come before heard is reached through this.
            return [this, watch = life.watch()] {
                if (!watch.expired()) ++*heard;
            };
        }
    };
    Owner kept{{}, &heard};
    auto fire = kept.later();
    fire();
    EXPECT_EQ(heard, 1);
    kept.life.end();  // disposed
    fire();
    EXPECT_EQ(heard, 1);

    std::unique_ptr<Owner> owner(new Owner{{}, &heard});
    auto orphan = owner->later();
    owner.reset();
    orphan();
    EXPECT_EQ(heard, 1);
}

}  // namespace
