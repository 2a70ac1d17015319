// A room on a real RTMP server that ignores shared objects (nginx with its RTMP module): the
// join never gets its first synchronisation and fails by the time-out, on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.hpp"
#include "online/MultiplayerFakes.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"
#include "platform/net/RtmpConnection.hpp"

namespace torvane {
namespace {

TEST(NginxRoom, JoinFailsByTheTimeoutAndTheGameHearsOfIt)
{
    net::test::NginxServer nginx;
    TORVANE_REQUIRE_PEER(nginx, "nginx with its RTMP module");
    app::ManualClock clock{1000};
    app::EventLoop loop{clock};
    js::Heap heap;
    testing::FakeMultiplayerHost host;
    MyMultiPlayer mp(loop, host);
    mp.onDisconnect = heap.evaluate("({ calls: 0, init: function () { this.calls++; } })");
    ASSERT_TRUE(mp.Connect("127.0.0.1:" + std::to_string(nginx.port())));
    ASSERT_TRUE(net::test::advanceUntil(loop, [&] { return mp.connection() && mp.connection()->isConnected(); }))
        << nginx.log();
    const double joined = clock.nowMs();
    ASSERT_TRUE(net::test::advanceUntil(
        loop, [&] { return mp.connection() == nullptr; }, 60000))
        << nginx.log();
    EXPECT_GE(clock.nowMs() - joined, MyMultiPlayer::DefaultJoinTimeout);
    EXPECT_LE(clock.nowMs() - joined, MyMultiPlayer::DefaultJoinTimeout + 50);
    EXPECT_FALSE(mp.isConnected());
    EXPECT_FALSE(mp.connecting());
    EXPECT_EQ(host.alerts, std::vector<std::string>{"Error|Could not connect to the multiplayer server"});
    EXPECT_EQ(mp.onDisconnect.get("calls").toNumber(), 1);
    EXPECT_TRUE(net::test::driveUntil(
        loop, [&] { return nginx.log().find("disconnect") != std::string::npos; }, 5000))
        << nginx.log();
}

}  // namespace
}  // namespace torvane
