// The client against RTMP software written by others, and a client written by others against
// our loopback server: nginx with its RTMP module, node-media-server and librtmp's rtmpdump,
// each started by the test on a loopback port.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NetTestSupport.hpp"
#include "platform/app/SteadyClock.hpp"
#include "platform/net/RtmpConnection.hpp"

namespace torvane::net {
namespace {

struct Client {
    explicit Client(app::EventLoop& loop) : connection(loop)
    {
        connection.setStatusHandler([this](const RtmpStatus& s) { statuses.push_back(s); });
    }
    RtmpConnection connection;
    std::vector<RtmpStatus> statuses;
};

// Drives the loop for `ms` of real time; false when `broken` held on the way.
bool stayFor(app::EventLoop& loop, double ms, const std::function<bool()>& broken)
{
    return !test::driveUntil(loop, broken, ms);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NginxRtmp : public testing::TestWithParam<ObjectEncoding> {
protected:
    test::NginxServer nginx;  // pings every 250 ms and drops a client silent for 250 ms more
    app::SteadyClock clock;
    app::EventLoop loop{clock};
};

TEST_P(NginxRtmp, ConnectsStaysConnectedThroughPingsAndDisconnectsCleanly)
{
    TORVANE_REQUIRE_PEER(nginx, "nginx with libnginx-mod-rtmp");
    const ObjectEncoding encoding = GetParam();
    Client client(loop);
    client.connection.connect(nginx.uri(), encoding);
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !client.statuses.empty(); })) << nginx.log();
    ASSERT_EQ(client.statuses[0].code, "NetConnection.Connect.Success") << client.statuses[0].description;
    EXPECT_EQ(client.connection.objectEncoding(), encoding);
    const std::string wanted = "object_encoding=" + std::to_string(static_cast<int>(encoding));
    EXPECT_TRUE(contains(nginx.log(), wanted)) << nginx.log();

    // Window, peer bandwidth and chunk size came with the answer; eight ping rounds pass.
    EXPECT_TRUE(stayFor(loop, 2000, [&] { return client.statuses.size() > 1 || !client.connection.isConnected(); }))
        << client.statuses.back().description << "\n"
        << nginx.log();
    EXPECT_FALSE(contains(nginx.log(), "ping: unresponded")) << nginx.log();

    client.connection.close();
    ASSERT_TRUE(test::driveUntil(
        loop, [&] { return contains(nginx.log(), "disconnect"); }, 5000))
        << nginx.log();
    EXPECT_EQ(client.statuses.size(), 1u) << "closing at the caller's wish reports nothing";
    EXPECT_EQ(client.connection.state(), RtmpConnection::State::Closed);
}

INSTANTIATE_TEST_SUITE_P(Encodings, NginxRtmp, testing::Values(ObjectEncoding::Amf0, ObjectEncoding::Amf3),
                         [](const testing::TestParamInfo<ObjectEncoding>& info) {
                             return info.param == ObjectEncoding::Amf0 ? "Amf0" : "Amf3";
                         });

TEST(NodeMediaServer, ConnectsStaysConnectedAndDisconnectsCleanly)
{
    test::TestServer server({}, test::NodePeer::MediaServer);
    TORVANE_REQUIRE_PEER(server, "node-media-server");
    app::SteadyClock clock;
    app::EventLoop loop{clock};
    for (const ObjectEncoding encoding : {ObjectEncoding::Amf0, ObjectEncoding::Amf3}) {
        Client client(loop);
        client.connection.connect(server.uri(), encoding);
        ASSERT_TRUE(test::driveUntil(loop, [&] { return !client.statuses.empty(); }));
        ASSERT_EQ(client.statuses[0].code, "NetConnection.Connect.Success") << client.statuses[0].description;
        EXPECT_EQ(client.connection.objectEncoding(), encoding);
        EXPECT_TRUE(stayFor(loop, 1000, [&] { return client.statuses.size() > 1 || !client.connection.isConnected(); }))
            << client.statuses.back().description;
        client.connection.close();
        EXPECT_EQ(client.statuses.size(), 1u);
    }
}

// librtmp starts its control stream with a type-1 chunk (its first acknowledgement): the
// server takes it and goes on to answer the next command.
TEST(Rtmpdump, HandshakeAndConnectSucceedAgainstTheTestServer)
{
    const std::string rtmpdump = test::findProgram("rtmpdump");
    if (rtmpdump.empty()) {
        if (test::servicesRequired()) FAIL() << "rtmpdump is not installed";
        GTEST_SKIP() << "rtmpdump is not installed";
    }
    test::TestServer server;
    TORVANE_REQUIRE_PEER(server, "loopback RTMP server");
    const std::string out =
        test::runProgram({rtmpdump, "-V", "-m", "2", "-o", "/dev/null", "-r", server.uri() + "/room"}, 10000);
    EXPECT_TRUE(contains(out, "Handshaking finished")) << out;
    EXPECT_TRUE(contains(out, "received result for method call <connect>")) << out;
    // createStream is no command of the room server: its error answer shows the session went on.
    EXPECT_TRUE(contains(out, "server invoking <_error>")) << out;
}

}  // namespace
}  // namespace torvane::net
