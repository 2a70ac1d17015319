/*
 * Runs RtmpConnection against a scripted server, without sockets or real time. A test queues
 * server bytes in the shared wire, advances the manual clock so that the connection polls them,
 * then looks at the reported statuses, the connection's state and the bytes it sent. The fixture
 * has already called connect() when a test body starts, and open() completes the handshake and the
 * connect answer for tests that need a live session. The last test corrupts a whole session byte
 * by byte, with a new connection for each change.
 */
#include "platform/net/RtmpConnection.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <string>
#include <vector>

#include "NetTestSupport.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/codec/Amf0.hpp"

namespace torvane::net {
namespace {

using codec::AmfValue;
using codec::Bytes;
using test::FakeTransport;

// A connection on the manual clock over a fake transport, with every status it reports.
class FakeConnection : public testing::Test {
protected:
    // The order of these members matters: the loop refers to the clock and the connection to the
    // loop, so each is built after what it uses and destroyed before it.
    app::ManualClock clock;
    app::EventLoop loop{clock};
    // Shared with the transport, so a test can still read `sent` and `closed` after the connection
    // has let go of its transport.
    std::shared_ptr<FakeTransport::Shared> wire = std::make_shared<FakeTransport::Shared>();
    RtmpConnection connection{loop};
    std::vector<RtmpStatus> statuses;

    void SetUp() override
    {
        // Set before connect() so that no status can be missed.
        connection.setStatusHandler([this](const RtmpStatus& s) { statuses.push_back(s); });
        connection.connect("rtmp://example.test/torvane", std::make_unique<FakeTransport>(wire));
    }
    void push(Bytes bytes) { wire->incoming.push_back(std::move(bytes)); }
    // One poll interval is enough for everything queued, because the fake transport empties its
    // queue in a single poll.
    void turn() { loop.advance(RtmpConnection::kPollIntervalMs); }
    // Handshake and answer are read in the same turn. This leaves one Success entry in `statuses`,
    // which later checks either count or clear.
    void open(double encoding = 0)
    {
        push(test::serverHandshake());
        push(test::chunked(test::connectResult(encoding)));
        turn();
        ASSERT_TRUE(connection.isConnected());
    }
    // Parses everything sent since the start on each call, so back() is the newest message and
    // counts cover the whole session.
    std::vector<RtmpMessage> sent() { return test::sentMessages(wire->sent); }
};

TEST_F(FakeConnection, SendsConnectForTheApplicationAfterTheHandshake)
{
    push(test::serverHandshake());
    turn();
    // C0 is one byte and C1 and C2 are 1536 each, 3073 in all; the first messages follow them.
    ASSERT_GE(wire->sent.size(), 1u + 2 * 1536);
    EXPECT_EQ(wire->sent[0], 3);
    const auto messages = sent();
    // The chunk-size change is taken by the reader itself; the connect that follows is cut
    // with the new size.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, static_cast<std::uint8_t>(RtmpMessageType::WindowAckSize));
    // A command is its name, a transaction number and then its object. The number 1 is what the
    // server's answer has to repeat.
    const auto values = codec::Amf0::readAll(messages[1].payload);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].asString(), "connect");
    EXPECT_EQ(values[1].asNumber(), 1);
    EXPECT_EQ(values[2].asObject().get("app")->asString(), "torvane");
    EXPECT_EQ(values[2].asObject().get("tcUrl")->asString(), "rtmp://example.test/torvane");
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(FakeConnection, ResultReportsSuccessAndTakesTheServersEncoding)
{
    open(3);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Success");
    EXPECT_EQ(connection.objectEncoding(), ObjectEncoding::Amf3);
}

TEST_F(FakeConnection, ErrorAnswerReportsTheServersCodeAndCloses)
{
    push(test::serverHandshake());
    codec::AmfObject info;
    info.set("level", AmfValue("error"));
    info.set("code", AmfValue("NetConnection.Connect.Rejected"));
    info.set("description", AmfValue("unknown application"));
    // Transaction 1 is the number connect was sent with, which makes this the answer to it.
    push(
        test::chunked(test::command({AmfValue("_error"), AmfValue(1.0), AmfValue::null(), AmfValue(std::move(info))})));
    turn();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Rejected");
    EXPECT_EQ(statuses[0].description, "unknown application");
    EXPECT_EQ(connection.state(), RtmpConnection::State::Closed);
    EXPECT_TRUE(wire->closed);
}

TEST_F(FakeConnection, UnansweredConnectFailsAfterTheTimeout)
{
    // Nothing is pushed, so only the clock moves. The checks fall 10 ms before and 10 ms after the
    // limit, counted from the connect() in SetUp.
    loop.advance(RtmpConnection::kConnectTimeoutMs - 10);
    EXPECT_TRUE(statuses.empty());
    loop.advance(20);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Failed");
    EXPECT_TRUE(wire->closed);
    loop.advance(RtmpConnection::kConnectTimeoutMs);
    EXPECT_EQ(statuses.size(), 1u);  // reported once
}

TEST_F(FakeConnection, TransportEndingIsFailedBeforeConnectAndClosedAfter)
{
    wire->state = TransportState::Failed;
    turn();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Failed");

    statuses.clear();
    // The old wire still says Failed, so the second attempt needs a new one. It also shows that a
    // connection that has failed can connect again.
    wire = std::make_shared<FakeTransport::Shared>();
    connection.connect("rtmp://example.test/torvane", std::make_unique<FakeTransport>(wire));
    open();
    // Drops the Success from open(), leaving only what the ending reports.
    statuses.clear();
    wire->state = TransportState::Closed;
    turn();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].code, "NetConnection.Connect.Closed");
    EXPECT_EQ(connection.state(), RtmpConnection::State::Closed);
}

TEST_F(FakeConnection, PingRequestIsAnsweredWithItsTimestamp)
{
    open();
    // The fields are chunk stream, timestamp, type, stream id and payload. Event 6 asks for a ping
    // and event 7 answers it with the same four bytes.
    push(test::chunked(RtmpMessage{2, 0, 4, 0, {0, 6, 0x12, 0x34, 0x56, 0x78}}));
    turn();
    const auto messages = sent();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().type, static_cast<std::uint8_t>(RtmpMessageType::UserControl));
    EXPECT_EQ(messages.back().payload, (Bytes{0, 7, 0x12, 0x34, 0x56, 0x78}));
}

TEST_F(FakeConnection, AcknowledgesOnceTheServersWindowIsReceived)
{
    open();
    push(test::chunked(RtmpMessage{2, 0, 5, 0, {0, 0, 0x10, 0}}));  // window of 4096 bytes
    turn();
    // Counts over everything sent so far, so the step from 0 to 1 is a single new acknowledgement.
    auto acks = [&] {
        int n = 0;
        for (const auto& m : sent())
            if (m.type == static_cast<std::uint8_t>(RtmpMessageType::Acknowledgement)) ++n;
        return n;
    };
    // The handshake alone is 3073 bytes; a data message of 1100 bytes passes 4096.
    EXPECT_EQ(acks(), 0);
    // Cut at 128 bytes, this is a 12-byte header, 1100 bytes of payload and 8 continuation
    // headers: 1120 bytes. With 3073 for the handshake and 16 for the window message that makes
    // 4209, past 4096 even before the connect answer is counted.
    push(test::chunked(RtmpMessage{3, 0, 18, 0, Bytes(1100, 0)}));
    turn();
    EXPECT_EQ(acks(), 1);
}

TEST_F(FakeConnection, ServerCallIsAnsweredByTheCallHandler)
{
    open();
    std::string called;
    connection.setCallHandler([&](const std::string& name, const std::vector<AmfValue>&) {
        // What the handler returns goes back as the "_result", under the caller's transaction
        // number 7, so that the server can match it to its call.
        called = name;
        return AmfValue(0.0);
    });
    push(test::chunked(test::command({AmfValue("onBWCheck"), AmfValue(7.0), AmfValue::null()})));
    turn();
    EXPECT_EQ(called, "onBWCheck");
    const auto values = codec::Amf0::readAll(sent().back().payload);
    EXPECT_EQ(values[0].asString(), "_result");
    EXPECT_EQ(values[1].asNumber(), 7);
}

TEST_F(FakeConnection, ServerStatusReachesTheStatusHandler)
{
    open();
    codec::AmfObject info;
    info.set("level", AmfValue("status"));
    info.set("code", AmfValue("NetConnection.Connect.AppShutdown"));
    info.set("description", AmfValue("going down"));
    push(test::chunked(
        test::command({AmfValue("onStatus"), AmfValue(0.0), AmfValue::null(), AmfValue(std::move(info))})));
    turn();
    // The first entry is the Success from open(). A status from the server is only passed on: even
    // a shutdown notice leaves the connection open until the transport ends.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1].code, "NetConnection.Connect.AppShutdown");
    EXPECT_EQ(statuses[1].description, "going down");
    EXPECT_TRUE(connection.isConnected());
}

TEST_F(FakeConnection, SlotThatCannotBeSentKeepsItsValue)
{
    open();
    auto room = connection.sharedObject("room");
    // Gives the slot a value that the refused write could wrongly replace. A setProperty() that
    // throws has to leave the slot as it was.
    room->setProperty("slot", AmfValue(1.0));
    codec::AmfObject bad;
    bad.set("", AmfValue(2.0));  // AMF cannot carry an empty member name
    EXPECT_THROW(room->setProperty("slot", AmfValue(std::move(bad))), std::invalid_argument);
    EXPECT_EQ(*room->get("slot"), AmfValue(1.0));
}

struct BadStream {
    const char* name;
    // Whether open() runs first. If not, `bytes` must bring the handshake itself, unless the
    // handshake is what is malformed.
    bool afterConnect;
    Bytes bytes;
    const char* says;
};

// FakeConnection is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class HostileServer : public FakeConnection, public testing::WithParamInterface<BadStream> {};

// A malformed stream closes the connection and reports why, once, before or after connect.
TEST_P(HostileServer, ClosesAndReportsAClearError)
{
    const BadStream& c = GetParam();
    if (c.afterConnect) {
        open();
        statuses.clear();
    }
    push(c.bytes);
    turn();
    ASSERT_EQ(statuses.size(), 1u) << c.name;
    EXPECT_EQ(statuses[0].code, c.afterConnect ? "NetConnection.Connect.Closed" : "NetConnection.Connect.Failed");
    EXPECT_NE(statuses[0].description.find(c.says), std::string::npos) << statuses[0].description;
    EXPECT_EQ(connection.lastError(), statuses[0].description);
    EXPECT_TRUE(wire->closed);
    EXPECT_EQ(connection.state(), RtmpConnection::State::Closed);
    // A valid connect answer after the close must change nothing: no second report and no return
    // to life.
    push(test::chunked(test::connectResult()));
    turn();
    EXPECT_EQ(statuses.size(), 1u);
}

// The tail shares one delivery with the handshake, so the connection has to go on from handshake
// to chunks in the middle of a buffer.
Bytes withHandshake(const Bytes& tail)
{
    Bytes out = test::serverHandshake();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Each case breaks one rule. HugeMessage sends only a header, so the announced length of 0x7FFFFF
// must be refused before any payload comes. CommandNotAmf holds a string that claims 9 bytes and
// has 1. The shared-object case names "r", then an event of type 4 whose length 0xFFFF0000 runs
// far past the end of the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServer,
    testing::Values(
        BadStream{"WrongVersion", false, {6, 0, 0, 0}, "version 6"},
        BadStream{"HugeMessage", false, withHandshake({0x03, 0, 0, 0, 0x7F, 0xFF, 0xFF, 20, 0, 0, 0, 0}),
                  "exceeds the cap"},
        BadStream{"OrphanContinuation", true, {0xC7, 1, 2, 3}, "continues no message"},
        BadStream{"ZeroChunkSize", true, {0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "chunk size 0"},
        BadStream{"CommandNotAmf", true, test::chunked(RtmpMessage{3, 0, 20, 0, {0x02, 0x00, 0x09, 'a'}}),
                  "undecodable"},
        BadStream{"CommandWithoutName", true,
                  test::chunked(RtmpMessage{3, 0, 20, 0, codec::Amf0::write(AmfValue(1.0))}), "without a name"},
        BadStream{"ShortPing", true, test::chunked(RtmpMessage{2, 0, 4, 0, {0, 6, 1}}), "ping request"},
        BadStream{"ShortWindow", true, test::chunked(RtmpMessage{2, 0, 5, 0, {0, 1}}), "fewer than 4"},
        BadStream{"SharedObjectEventPastItsMessage", true,
                  test::chunked(RtmpMessage{
                      3, 0, 19, 0, {0, 1, 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0, 0}}),
                  "malformed shared-object message"}),
    [](const testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

TEST_F(FakeConnection, StatusHandlerMayDestroyTheConnection)
{
    auto owned = std::make_unique<RtmpConnection>(loop);
    auto wire2 = std::make_shared<FakeTransport::Shared>();
    int reports = 0;
    owned->setStatusHandler([&](const RtmpStatus&) {
        ++reports;
        // Destroys the connection, and this handler with it, while the connection is still
        // reporting. After the call the connection must not touch its own members.
        owned.reset();
    });
    owned->connect("rtmp://example.test/torvane", std::make_unique<FakeTransport>(wire2));
    wire2->incoming.push_back(withHandshake({0xC7, 1, 2}));
    turn();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(owned, nullptr);
    // Another turn shows that no timer left in the loop still calls the destroyed connection.
    turn();
}

TEST(RtmpConnectionAddress, RefusesAddressesThatAreNotRtmp)
{
    app::ManualClock clock;
    app::EventLoop loop(clock);
    RtmpConnection connection(loop);
    // In turn: another scheme, no application, no host, port 0, a port above 65535 and an empty
    // port. connect() throws before it starts anything, so the state stays Idle.
    for (const char* uri : {"http://host/torvane", "rtmp://host", "rtmp:///torvane", "rtmp://host:0/torvane",
                            "rtmp://host:99999/torvane", "rtmp://host:/torvane"})
        EXPECT_THROW(connection.connect(uri), std::invalid_argument) << uri;
    EXPECT_EQ(connection.state(), RtmpConnection::State::Idle);
}

}  // namespace
}  // namespace torvane::net

namespace torvane::net {
namespace {

// Every byte of a valid session after the handshake, set to a few hostile values in turn:
// the client never crashes, and reports at most one failure after its success.
TEST(CorruptedStream, NeverCrashesAndReportsAtMostOneFailure)
{
    SharedObjectMessage room;
    room.name = "room";
    room.events = {SharedObjectEvent(SharedObjectEventType::UseSuccess),
                   SharedObjectEvent(SharedObjectEventType::Change),
                   SharedObjectEvent(SharedObjectEventType::SendMessage)};
    room.events[1].name = "slot";
    codec::AmfObject record;
    record.set("x", AmfValue(1.0));
    // A list inside a record, so that corrupted bytes also hit the lengths and type markers of
    // nested values.
    record.set("list", AmfValue(codec::AmfArray{{AmfValue("a"), AmfValue(2.0)}, {}}));
    room.events[1].value = AmfValue(std::move(record));
    room.events[2].handler = "ReceiveMessage";
    room.events[2].args = {AmfValue("hi")};
    Bytes session = test::chunked(test::connectResult());
    // The first part sets the chunk size to 64 and is itself cut at the default; the parts after
    // it are cut at 64 to match. The room's events go out twice, as message types 19 and 16, so
    // both encodings are corrupted.
    for (const Bytes& part : {test::chunked(RtmpMessage{2, 0, 1, 0, {0, 0, 0, 64}}),
                              test::chunked(RtmpMessage{3, 0, 19, 0, room.encode(false)}, 64),
                              test::chunked(RtmpMessage{3, 0, 16, 0, room.encode(true)}, 64),
                              test::chunked(RtmpMessage{2, 0, 4, 0, {0, 6, 0, 0, 0, 1}}, 64)})
        session.insert(session.end(), part.begin(), part.end());

    app::ManualClock clock;
    app::EventLoop loop(clock);
    // Thousands of expected warnings otherwise.
    struct Quiet {
        // Read before the constructor body lowers the logging, and put back by the destructor, so
        // the level is restored even when an ASSERT leaves the test early.
        spdlog::level::level_enum level = spdlog::get_level();
        Quiet() { spdlog::set_level(spdlog::level::err); }
        ~Quiet() { spdlog::set_level(level); }
    } quiet;
    for (std::size_t i = 0; i < session.size(); ++i) {
        // One of the fixed values may equal the original byte, which leaves a valid session and
        // has to pass as well. The XOR with 0x55 differs from the original in every case: 0x14
        // becomes 0x41.
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F},
                                   static_cast<std::uint8_t>(session[i] ^ 0x55)}) {
            Bytes bad = session;
            bad[i] = value;
            auto wire = std::make_shared<test::FakeTransport::Shared>();
            RtmpConnection connection(loop);
            int failures = 0;
            connection.setStatusHandler([&](const RtmpStatus& s) {
                // The Success that an intact connect answer brings is not counted.
                if (s.code == "NetConnection.Connect.Failed" || s.code == "NetConnection.Connect.Closed") ++failures;
            });
            connection.connect("rtmp://example.test/torvane", std::make_unique<test::FakeTransport>(wire));
            // The room is in use before any byte arrives, so the session's shared-object events
            // have an object to act on.
            auto so = connection.sharedObject("room");
            so->use();
            wire->incoming.push_back(test::serverHandshake());
            wire->incoming.push_back(bad);
            loop.advance(RtmpConnection::kPollIntervalMs);
            ASSERT_LE(failures, 1) << "byte " << i;
            // Failure and state must agree. A corrupted length may merely leave the reader waiting
            // for more bytes: then nothing is reported and the connection must not be Closed.
            EXPECT_EQ(failures == 1, connection.state() == RtmpConnection::State::Closed) << "byte " << i;
        }
    }
}

}  // namespace
}  // namespace torvane::net
