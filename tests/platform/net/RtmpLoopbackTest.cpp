// The client against the Node.js loopback server, over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "NetTestSupport.hpp"
#include "platform/app/SteadyClock.hpp"
#include "platform/net/RtmpConnection.hpp"

namespace torvane::net {
namespace {

using codec::AmfValue;

// One player: a connection and its statuses, the room object and what it saw.
struct Player {
    // The handlers set here and in joinRoom capture this, so a Player has to stay where it was
    // built. Only the code of each status is kept, in order of arrival, which lets a test compare
    // the whole history.
    explicit Player(app::EventLoop& loop) : connection(loop)
    {
        connection.setStatusHandler([this](const RtmpStatus& s) { statuses.push_back(s.code); });
    }
    void joinRoom(const std::string& name)
    {
        // Both handlers are set before use() asks to join, so the first synchronisation is
        // recorded too.
        room = connection.sharedObject(name);
        room->setSyncHandler([this](const std::vector<SharedObjectChange>& changes) {
            // An entry is the code, a colon and the slot name: a change of PLAYER-A is kept as
            // "change:PLAYER-A", while a clear, which names no slot, is kept as "clear:".
            for (const auto& c : changes) sync.push_back(c.code + ":" + c.name);
        });
        room->setMessageHandler([this](const std::string& handler, const std::vector<AmfValue>& args) {
            messages.push_back({handler, args});
        });
        room->use();
    }
    // Searches the whole history, and entries are not taken out again. A second wait for the same
    // entry would therefore end at once; a test that expects a repeated change has to look at the
    // slot's value instead.
    bool saw(const std::string& entry) const { return std::find(sync.begin(), sync.end(), entry) != sync.end(); }
    bool has(const std::string& status) const
    {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    RtmpConnection connection;
    std::vector<std::string> statuses;
    // Null until joinRoom has run.
    std::shared_ptr<SharedObject> room;
    std::vector<std::string> sync;
    std::vector<std::pair<std::string, std::vector<AmfValue>>> messages;
};

class Loopback : public testing::Test {
protected:
    void SetUp() override { TORVANE_REQUIRE_PEER(server, "loopback RTMP server not available"); }
    // True only if a first status arrived before the wait gave up and the connection is then up,
    // so a rejection and a timeout both give false. The player must have no statuses yet, because
    // the wait ends on the first one it finds.
    bool connect(Player& p, ObjectEncoding encoding = ObjectEncoding::Amf0)
    {
        p.connection.connect(server.uri(), encoding);
        return test::driveUntil(loop, [&] { return !p.statuses.empty(); }) && p.connection.isConnected();
    }

    test::TestServer server;
    // The loop is built on the clock, so the clock has to be declared before it. Players are
    // locals of the test bodies and so are gone before either of them.
    app::SteadyClock clock;
    app::EventLoop loop{clock};
};

TEST_F(Loopback, ConnectGetsResultAndSpeaksTheControlProtocol)
{
    Player p(loop);
    ASSERT_TRUE(connect(p));
    EXPECT_EQ(p.statuses, std::vector<std::string>{"NetConnection.Connect.Success"});

    // One round trip first: the server's ping request precedes its answer, so the client's
    // ping response is on the wire before the stats are asked for.
    bool echoed = false;
    p.connection.call("echo", {}, [&](bool, const std::vector<AmfValue>&) { echoed = true; });
    ASSERT_TRUE(test::driveUntil(loop, [&] { return echoed; }));
    std::vector<AmfValue> stats;
    bool answered = false;
    p.connection.call("getStats", {}, [&](bool ok, const std::vector<AmfValue>& values) {
        // Taking ok over means that an error reply leaves answered false and fails the wait below,
        // before the values are looked at.
        answered = ok;
        stats = values;
    });
    ASSERT_TRUE(test::driveUntil(loop, [&] { return answered; }));
    // The object with the counters is the second value of the reply, which is why the size is
    // checked before index 1 is read.
    ASSERT_EQ(stats.size(), 2u);
    const auto& s = stats[1].asObject();
    EXPECT_EQ(s.get("chunkSize")->asNumber(), RtmpConnection::kOutgoingChunkSize);
    EXPECT_EQ(s.get("pingResponses")->asNumber(), 1);
    // The server asks for a window equal to its own announced one (8192 bytes) back.
    EXPECT_EQ(s.get("windowAckSize")->asNumber(), 8192);
}

TEST_F(Loopback, CallsCarryValuesBothWays)
{
    Player p(loop);
    ASSERT_TRUE(connect(p));
    codec::AmfObject o;
    // 70000 bytes is also beyond the 65535 that the 16-bit length of an ordinary AMF0 string can
    // express, so the long string form is needed.
    o.set("text", AmfValue(std::string(70000, 'x')));  // a long string over several chunks
    o.set("n", AmfValue(-1.5));
    const AmfValue sent(std::move(o));
    std::vector<AmfValue> back;
    p.connection.call("echo", {sent}, [&](bool, const std::vector<AmfValue>& values) { back = values; });
    // The reply's values serve as the signal themselves: the wait ends once at least one value has
    // come back.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !back.empty(); }));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], sent);
}

// A host name goes through the asynchronous resolver; "localhost" may name ::1 first, where
// nothing listens, and the client moves on to 127.0.0.1.
TEST_F(Loopback, HostNameIsResolvedWithoutBlocking)
{
    Player p(loop);
    // Calls the connection directly because the fixture's connect() would use server.uri() and not
    // the host name under test.
    p.connection.connect("rtmp://localhost:" + std::to_string(server.port()) + "/torvane");
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !p.statuses.empty(); }));
    EXPECT_EQ(p.statuses[0], "NetConnection.Connect.Success") << p.connection.lastError();
}

TEST_F(Loopback, UnknownApplicationIsRejected)
{
    Player p(loop);
    p.connection.connect(server.uri("other"));
    // Waits for the status itself, since the fixture's connect() returns false for a timeout as
    // well and could not show that a rejection was received.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !p.statuses.empty(); }));
    EXPECT_EQ(p.statuses[0], "NetConnection.Connect.Rejected");
    EXPECT_FALSE(p.connection.isConnected());
}

TEST_F(Loopback, ServerClosingTheConnectionIsReported)
{
    Player p(loop);
    ASSERT_TRUE(connect(p));
    p.joinRoom("project_room1");
    // The room has to be joined first; otherwise the last check, that it is no longer connected,
    // would hold without the close having done anything.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return p.room->isConnected(); }));
    p.connection.call("closeConnection", {});
    // The first status is the success of connect, so the close is the second one, at index 1.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return p.statuses.size() == 2; }));
    EXPECT_EQ(p.statuses[1], "NetConnection.Connect.Closed");
    EXPECT_EQ(p.connection.state(), RtmpConnection::State::Closed);
    EXPECT_FALSE(p.room->isConnected());
}

// A server that never reads while it floods pings: the answers pile up only to the send
// queue's limit, then the connection drops the server and reports it closed.
TEST(StalledPeer, ServerThatStopsReadingIsDroppedWithTheSendQueueBounded)
{
    test::FloodingServer server;
    ASSERT_GT(server.port(), 0);
    app::SteadyClock clock;
    app::EventLoop loop{clock};
    // A small cap, so that few pings fill it behind the kernel's own buffers.
    RtmpLimits limits;
    // 256 << 10 is 262144 bytes, the bound that the peak is compared with at the end.
    limits.maxSendQueueBytes = 256 << 10;
    RtmpConnection connection(loop, limits);
    std::vector<RtmpStatus> statuses;
    connection.setStatusHandler([&](const RtmpStatus& s) { statuses.push_back(s); });
    connection.connect(server.uri());
    std::size_t peak = 0;
    // The condition doubles as the probe: each time it is evaluated it samples the queue and keeps
    // the highest size. Two statuses are awaited, the success and then the close.
    ASSERT_TRUE(test::driveUntil(
        loop,
        [&] {
            peak = std::max(peak, connection.sendQueueBytes());
            return statuses.size() >= 2;
        },
        60000))
        << "statuses: " << statuses.size();
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Success");
    EXPECT_EQ(statuses[1].code, "NetConnection.Connect.Closed");
    // The code alone would not tell this drop from a server closing the connection, which is
    // reported as Closed too; the description names the cause.
    EXPECT_NE(statuses[1].description.find("reads nothing"), std::string::npos) << statuses[1].description;
    EXPECT_LE(peak, limits.maxSendQueueBytes);
    EXPECT_EQ(connection.state(), RtmpConnection::State::Closed);
    // The loop is driven further until the server's side has noticed the drop as well, since the
    // client's own state does not show that the socket was let go.
    ASSERT_TRUE(test::driveUntil(
        loop, [&] { return server.droppedByClient(); }, 5000));
}

// A plain TEST without the Loopback fixture, so it does not depend on the loopback server being
// available.
TEST(LoopbackRefused, NoServerOnThePortFails)
{
    app::SteadyClock clock;
    app::EventLoop loop(clock);
    Player p(loop);
    // Port 1 on loopback: nothing listens there without privileges given to a test.
    p.connection.connect("rtmp://127.0.0.1:1/torvane");
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !p.statuses.empty(); }));
    EXPECT_EQ(p.statuses[0], "NetConnection.Connect.Failed");
    EXPECT_FALSE(p.connection.lastError().empty());
}

// Loopback is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LoopbackRoom : public Loopback, public testing::WithParamInterface<ObjectEncoding> {};

// Builds a nested write: an object whose objList array holds one state object. For
// stateWrite("PLAYER-A", 10) the 10 is read back as objList, dense[0], x. Null, boolean, number,
// string, array and object all occur in it, so one write takes each of them through the encoding
// under test.
AmfValue stateWrite(const std::string& player, double x)
{
    codec::AmfObject state;
    state.set("guid", AmfValue("CUBE-1"));
    state.set("x", AmfValue(x));
    state.set("isDeleted", AmfValue(false));
    state.set("effectedByPlayerGuid", AmfValue::null());
    codec::AmfArray list;
    list.dense.push_back(AmfValue(std::move(state)));
    codec::AmfObject write;
    // Too large for a 32-bit integer, so it has to travel as a double.
    write.set("time", AmfValue(1.7e12));
    // The two escaped bytes are one accented letter in UTF-8, and the test expects them back
    // unchanged.
    write.set("playerName", AmfValue("nick \xC3\xA9"));
    write.set("playerGuid", AmfValue(player));
    write.set("objList", AmfValue(std::move(list)));
    return AmfValue(std::move(write));
}

// Two players in one room: each sees the other's slot writes and removals, broadcasts reach
// both, and one leaving takes its slot along.
TEST_P(LoopbackRoom, TwoPlayersSeeEachOthersSlotsMessagesAndDeparture)
{
    Player a(loop);
    Player b(loop);
    ASSERT_TRUE(connect(a, GetParam()));
    ASSERT_TRUE(connect(b, GetParam()));
    a.joinRoom("PROJECT_room1");
    b.joinRoom("PROJECT_room1");
    // Both have to be in the room before the first write, so that b learns of it as a change and
    // not from the slots handed over on joining.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return a.room->isConnected() && b.room->isConnected(); }));

    a.room->setProperty("PLAYER-A", stateWrite("PLAYER-A", 10));
    // The two notices travel over separate connections and may arrive in either order, so the wait
    // asks for both.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return b.saw("change:PLAYER-A") && a.saw("success:PLAYER-A"); }));
    ASSERT_NE(b.room->get("PLAYER-A"), nullptr);
    const auto& got = b.room->get("PLAYER-A")->asObject();
    EXPECT_EQ(got.get("playerGuid")->asString(), "PLAYER-A");
    EXPECT_EQ(got.get("playerName")->asString(), "nick \xC3\xA9");
    const auto& list = got.get("objList")->asArray();
    ASSERT_EQ(list.dense.size(), 1u);
    EXPECT_EQ(list.dense[0].asObject().get("x")->asNumber(), 10);
    EXPECT_TRUE(list.dense[0].asObject().get("effectedByPlayerGuid")->isNull());
    EXPECT_FALSE(a.saw("change:PLAYER-A"));  // the writer is told success, not change

    // A later write overwrites; a player joining after it gets the slots on use.
    b.room->setProperty("PLAYER-B", stateWrite("PLAYER-B", 1));
    a.room->setProperty("PLAYER-A", stateWrite("PLAYER-A", 20));
    // b has held "change:PLAYER-A" since the first write, so the wait polls the value until x has
    // gone from 10 to 20. The null check comes first because the slot is dereferenced after it.
    ASSERT_TRUE(test::driveUntil(loop, [&] {
        const AmfValue* v = b.room->get("PLAYER-A");
        return a.saw("change:PLAYER-B") && v != nullptr &&
               v->asObject().get("objList")->asArray().dense[0].asObject().get("x")->asNumber() == 20;
    }));

    Player late(loop);
    ASSERT_TRUE(connect(late, GetParam()));
    late.joinRoom("PROJECT_room1");
    ASSERT_TRUE(test::driveUntil(loop, [&] { return late.saw("change:PLAYER-A") && late.saw("change:PLAYER-B"); }));
    // The first entry is the clear, so a joining client starts from an empty room before the slots
    // are filled in.
    EXPECT_EQ(late.sync.front(), "clear:");
    EXPECT_EQ(late.room->get("PLAYER-A")->asObject().get("objList")->asArray().dense[0].asObject().get("x")->asNumber(),
              20);
    late.connection.close();

    b.room->deleteProperty("PLAYER-B");
    ASSERT_TRUE(test::driveUntil(loop, [&] { return a.saw("delete:PLAYER-B"); }));
    EXPECT_EQ(a.room->get("PLAYER-B"), nullptr);

    codec::AmfObject message;
    message.set("subject", AmfValue("hello"));
    message.set("message", AmfValue("from b"));
    message.set("toPlayer", AmfValue::null());
    b.room->send("ReceiveMessage", {AmfValue(std::move(message))});
    // The sender is waited for as well, because a broadcast comes back to the one who sent it.
    ASSERT_TRUE(test::driveUntil(loop, [&] { return !a.messages.empty() && !b.messages.empty(); }));
    EXPECT_EQ(a.messages[0].first, "ReceiveMessage");
    ASSERT_EQ(a.messages[0].second.size(), 1u);
    EXPECT_EQ(a.messages[0].second[0].asObject().get("message")->asString(), "from b");
    EXPECT_EQ(b.messages[0].second[0], a.messages[0].second[0]);

    // a never deletes its slot; closing the connection alone has to make the server remove it for
    // b.
    a.connection.close();
    ASSERT_TRUE(test::driveUntil(loop, [&] { return b.saw("delete:PLAYER-A"); }));
    EXPECT_EQ(b.room->get("PLAYER-A"), nullptr);
    EXPECT_TRUE(b.connection.isConnected());
}

INSTANTIATE_TEST_SUITE_P(Encodings, LoopbackRoom, testing::Values(ObjectEncoding::Amf0, ObjectEncoding::Amf3),
                         [](const testing::TestParamInfo<ObjectEncoding>& info) {
                             // The returned text becomes the end of the test's name, so a failure
                             // shows which encoding it belongs to.
                             return info.param == ObjectEncoding::Amf3 ? "Amf3" : "Amf0";
                         });

}  // namespace
}  // namespace torvane::net
