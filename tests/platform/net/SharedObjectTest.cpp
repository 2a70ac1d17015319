/*
 * Checks shared object messages as bytes first and then through a live room object. The codec
 * tests encode a message and decode it again, whole in both encodings and cut short at nearly
 * every length. The last test runs an RtmpConnection over a fake transport on a manual clock:
 * bytes are queued in wire->incoming and are read when the loop is advanced by a poll interval, so
 * the test decides when each message is handled.
 */
#include "platform/net/SharedObject.hpp"

#include <gtest/gtest.h>

#include "NetTestSupport.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/codec/Amf0.hpp"
#include "platform/net/RtmpConnection.hpp"
#include "platform/net/RtmpError.hpp"

namespace torvane::net {
namespace {

using codec::AmfValue;
using codec::Bytes;

// Equal arguments build equal values, so a test can compare a decoded value with a fresh
// record(2.5) and need not keep the one it sent.
AmfValue record(double x)
{
    codec::AmfObject o;
    o.set("x", AmfValue(x));
    codec::AmfArray list;
    list.dense = {AmfValue("a"), AmfValue(true)};
    o.set("list", AmfValue(std::move(list)));
    return AmfValue(std::move(o));
}

// The parameter is the AMF3 flag. It goes to encode and decode alike, as both have to agree on the
// format of the values.
class SharedObjectMessageCodec : public testing::TestWithParam<bool> {};

TEST_P(SharedObjectMessageCodec, EventsSurviveEncoding)
{
    SharedObjectMessage m;
    m.name = "guid_room1";
    m.version = 9;
    SharedObjectEvent change(SharedObjectEventType::RequestChange);
    change.name = "player";
    change.value = record(2.5);
    SharedObjectEvent send(SharedObjectEventType::SendMessage);
    send.handler = "ReceiveMessage";
    send.args = {record(1), AmfValue("hi")};
    SharedObjectEvent status(SharedObjectEventType::Status);
    status.code = "SharedObject.Full";
    status.level = "error";
    // The checks below go by position: use is 0, change 1, send 2, status 3 and remove 4.
    m.events = {SharedObjectEvent(SharedObjectEventType::Use), change, send, status,
                SharedObjectEvent(SharedObjectEventType::RequestRemove)};
    // The remove event is built inside the list, so its name is filled in afterwards through
    // back().
    m.events.back().name = "gone";

    const SharedObjectMessage back = SharedObjectMessage::decode(m.encode(GetParam()), GetParam());
    EXPECT_EQ(back.name, "guid_room1");
    EXPECT_EQ(back.version, 9u);
    ASSERT_EQ(back.events.size(), 5u);
    EXPECT_EQ(back.events[1].name, "player");
    EXPECT_EQ(back.events[1].value, record(2.5));
    EXPECT_EQ(back.events[2].handler, "ReceiveMessage");
    ASSERT_EQ(back.events[2].args.size(), 2u);
    EXPECT_EQ(back.events[2].args[0].asObject().get("x")->asNumber(), 1);
    EXPECT_EQ(back.events[3].code, "SharedObject.Full");
    EXPECT_EQ(back.events[4].name, "gone");
}

INSTANTIATE_TEST_SUITE_P(Encodings, SharedObjectMessageCodec, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Amf3" : "Amf0"; });

TEST(SharedObjectMessageDecode, TruncatedBodiesAreClearErrors)
{
    SharedObjectMessage m;
    m.name = "room";
    SharedObjectEvent change(SharedObjectEventType::Change);
    change.name = "slot";
    change.value = record(1);
    m.events = {change};
    const Bytes whole = m.encode(false);
    // For the name "room" this is 2 + 4 + 12 = 18 bytes. Decoding exactly those gives a message
    // with no events and no error, so that one length is left out of the loop.
    const std::size_t header = 2 + m.name.size() + 12;  // a cut there is a whole message without events
    // Runs from one byte up to one byte less than the whole, so a cut inside the name, the fixed
    // part or the event is tried in turn.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        if (cut == header) continue;
        EXPECT_THROW(SharedObjectMessage::decode(codec::ByteView(whole).first(cut), false), RtmpError) << cut;
    }
}

// Over a fake server: the events of one message become one synchronisation, with a
// broadcast in between seeing the slots changed before it.
TEST(SharedObjectEvents, ServerEventsBecomeSyncEntriesAndMessages)
{
    app::ManualClock clock;
    app::EventLoop loop(clock);
    auto wire = std::make_shared<test::FakeTransport::Shared>();
    RtmpConnection connection(loop);
    connection.connect("rtmp://example.test/torvane", std::make_unique<test::FakeTransport>(wire));
    // The handshake and the answer to connect are queued together, and the single advance below is
    // enough to take in both.
    wire->incoming.push_back(test::serverHandshake());
    wire->incoming.push_back(test::chunked(test::connectResult()));
    loop.advance(RtmpConnection::kPollIntervalMs);
    ASSERT_TRUE(connection.isConnected());

    auto room = connection.sharedObject("guid_room1");
    std::vector<std::string> seen;
    room->setSyncHandler([&](const std::vector<SharedObjectChange>& changes) {
        for (const auto& c : changes) seen.push_back(c.code + ":" + c.name);
        // The bar marks the end of one handler call, which makes the grouping of changes visible
        // in the flat list.
        seen.push_back("|");
    });
    room->setMessageHandler([&](const std::string& handler, const std::vector<AmfValue>& args) {
        // Looks the slot up while the broadcast is being delivered, so the entry shows whether the
        // change before it had already been applied.
        seen.push_back(handler + "(" + std::to_string(args.size()) + ") a=" + (room->get("a") ? "set" : "unset"));
    });
    room->use();

    SharedObjectMessage m;
    m.name = "guid_room1";
    m.events = {SharedObjectEvent(SharedObjectEventType::UseSuccess), SharedObjectEvent(SharedObjectEventType::Change),
                SharedObjectEvent(SharedObjectEventType::SendMessage), SharedObjectEvent(SharedObjectEventType::Remove),
                SharedObjectEvent(SharedObjectEventType::Success)};
    m.events[1].name = "a";
    m.events[1].value = record(3);
    m.events[2].handler = "processCommand";
    m.events[2].args = {AmfValue("x")};
    m.events[3].name = "b";
    m.events[4].name = "mine";
    wire->incoming.push_back(test::chunked(RtmpMessage{3, 0, 19, 0, m.encode(false)}));
    loop.advance(RtmpConnection::kPollIntervalMs);

    EXPECT_TRUE(room->isConnected());
    // Five events give two synchronisations. The clear from UseSuccess and the change of a are
    // delivered before the broadcast, which therefore finds a set; the removal of b and the
    // success of mine follow as a second group.
    const std::vector<std::string> want = {"clear:",   "change:a",     "|", "processCommand(1) a=set",
                                           "delete:b", "success:mine", "|"};
    EXPECT_EQ(seen, want);
    ASSERT_NE(room->get("a"), nullptr);
    EXPECT_EQ(*room->get("a"), record(3));

    // A release from the handler of the next message stops that message's later events.
    room->setSyncHandler([&](const std::vector<SharedObjectChange>&) { room->release(); });
    seen.clear();
    // Only the events are replaced; the message keeps the room's name and so still reaches the
    // same object.
    m.events = {SharedObjectEvent(SharedObjectEventType::Clear), SharedObjectEvent(SharedObjectEventType::SendMessage)};
    m.events[1].handler = "processCommand";
    wire->incoming.push_back(test::chunked(RtmpMessage{3, 0, 19, 0, m.encode(false)}));
    loop.advance(RtmpConnection::kPollIntervalMs);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(room->isConnected());
    // Releasing a room leaves the connection it came from open.
    EXPECT_TRUE(connection.isConnected());
}

}  // namespace
}  // namespace torvane::net
