// Players in one room of the Node.js loopback server, on the manual clock: the sockets are
// real, every tick and time-out is the clock's.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.hpp"
#include "engine/support/EngineHarness.hpp"
#include "online/MultiplayerFakes.hpp"
#include "online/MyMultiPlayer.hpp"
#include "online/NetValues.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"
#include "platform/net/RtmpConnection.hpp"
#include "platform/net/SharedObject.hpp"

using namespace torvane;
using codec::AmfArray;
using codec::AmfObject;
using codec::AmfValue;
using torvane::testing::FakeMultiplayerHost;

namespace {

struct Player {
    // Members are built in the order host, owned, mp: the multiplayer object takes the host by
    // reference, so the host has to exist first and is destroyed last. The nick name can be set
    // afterwards, as it is handed over no sooner than at login.
    Player(app::EventLoop& loop, const std::string& nick)
        : owned(std::make_unique<MyMultiPlayer>(loop, host)), mp(*owned)
    {
        host.nickName = nick;
    }
    FakeMultiplayerHost host;
    // When an engine takes the object over, `mp` still refers to it, because the object itself
    // does not move. From then on it lives as long as the engine's service does.
    std::unique_ptr<MyMultiPlayer> owned;  // until an engine takes it
    MyMultiPlayer& mp;
};

// A cube state as a sender writes it.
AmfObject cubeState(const std::string& guid, const std::string& player, double x = 0)
{
    AmfObject s;
    s.set("guid", AmfValue(guid));
    s.set("originalGuid", AmfValue("NODE"));
    s.set("playerGuid", AmfValue(player));
    // A sender marks its object as sending and not receiving; the receiver turns this round for
    // its copy.
    s.set("multiPlayerSend", AmfValue(true));
    s.set("multiPlayerReceive", AmfValue(false));
    s.set("multiPlayerInstance", AmfValue(false));
    s.set("isDeleted", AmfValue(false));
    s.set("x", AmfValue(x));
    return s;
}

// Builds the value of one player's slot in the room: who it claims to be and the states of its
// objects. The claimed player and the slot's key are separate, so a test can make them disagree.
AmfValue slotRecord(const std::string& player, std::vector<AmfObject> states)
{
    AmfObject r;
    r.set("time", AmfValue(0.0));
    r.set("playerName", AmfValue("mallory"));
    r.set("playerGuid", AmfValue(player));
    AmfArray list;
    // The states were taken by value, so each can be moved out instead of copied.
    for (auto& s : states) list.dense.push_back(AmfValue(std::move(s)));
    r.set("objList", AmfValue(std::move(list)));
    return AmfValue(std::move(r));
}

// Holds a server, a clock and the loop that players run on unless a test gives them another. A
// player writes its own slot of the room's shared object and learns of the others from theirs.
class RoomTest : public ::testing::Test {
protected:
    void SetUp() override { TORVANE_REQUIRE_PEER(server, "loopback RTMP server not available"); }

    // Moves the manual clock a millisecond at a time while the sockets work, until `done`
    // holds or `boundMs` of real time pass.
    bool runUntil(const std::function<bool()>& done, double boundMs = 20000)
    {
        return net::test::advanceUntil(loop, done, boundMs);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }
    // Connects and waits out the join.
    void join(Player& p)
    {
        // Set before connecting, as a copy may be called for as soon as the room is reached;
        // without the node the host refuses to spawn it.
        p.host.nodes["NODE"] = {};
        ASSERT_TRUE(p.mp.Connect(address()));
        // Connected here means past the whole join, with the first sync and the join wait behind
        // it, and not just an open socket.
        ASSERT_TRUE(runUntil([&] { return p.mp.isConnected(); }));
    }
    // A cube of the player's own at `x`, registered for sending.
    static void ownCube(Player& p, const std::string& guid, double x)
    {
        auto cube = p.host.own(guid, "NODE");
        cube->setX(x);
        // Tests that use this helper run no engine, so the cube has to be registered by hand.
        p.mp.addObject(guid, cube);
    }
    std::shared_ptr<MyMesh> copyAt(Player& p, const std::string& guid)
    {
        // Looks in the map itself and not through modelByGuid, which hides deleted objects:
        // several tests check the flag of a copy that has been removed.
        auto it = p.host.objects.find(guid);
        return it == p.host.objects.end() ? nullptr : it->second;
    }

    // A third client speaking to the room directly, as a hostile or silent peer would.
    struct RawClient {
        explicit RawClient(app::EventLoop& loop) : connection(loop) {}
        net::RtmpConnection connection;
        std::shared_ptr<net::SharedObject> room;
    };
    std::unique_ptr<RawClient> rawClient(const std::string& roomKey)
    {
        auto c = std::make_unique<RawClient>(loop);
        c->connection.connect(server.uri());
        // Each step waits for the one before: the room is asked for on an open connection, and the
        // caller gets it once the room is connected too. EXPECT is used because ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(runUntil([&] { return c->connection.isConnected(); }));
        c->room = c->connection.sharedObject(roomKey);
        c->room->use();
        EXPECT_TRUE(runUntil([&] { return c->room->isConnected(); }));
        return c;
    }

    net::test::TestServer server;
    app::ManualClock clock{1000};
    app::EventLoop loop{clock};
};

// The raw client has no multiplayer object to make a guid for it, so it gets a fixed one, used
// both as slot key and as player guid.
const std::string kMallory = "DDDDDDDD-0000-4000-8000-00000000BAD0";

}  // namespace

// Follows a cube through its whole life at the other player: spawned as a copy, moved, and deleted
// when its owner leaves. Both cubes are registered before the joins.
TEST_F(RoomTest, PlayersSeeEachOthersCubeAppearMoveAndLeave)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    auto aliceCube = alice.host.own("A-CUBE", "NODE");
    alice.mp.addObject("A-CUBE", aliceCube);
    auto bobCube = bob.host.own("B-CUBE", "NODE");
    bob.mp.addObject("B-CUBE", bobCube);
    join(alice);
    join(bob);
    // The room's key is the project guid, an underscore and the room's name, so players of
    // different projects do not share a room.
    EXPECT_EQ(alice.mp.roomKey(), alice.host.project + "_room1");
    EXPECT_TRUE(alice.host.privateServerSeen);

    // Both directions are awaited before anything moves, so the changes below are updates to
    // existing copies and not part of their first state.
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "B-CUBE") && copyAt(bob, "A-CUBE"); }));
    auto copy = copyAt(bob, "A-CUBE");
    EXPECT_EQ(copy->playerGuid(), alice.mp.playerGuid());
    EXPECT_TRUE(copy->multiPlayerReceive) << "a send-only object arrives as a receive-only copy";
    EXPECT_FALSE(copy->multiPlayerSend());
    EXPECT_EQ(copy->name(), "");
    EXPECT_EQ(bob.mp.copiesOf(alice.mp.playerGuid()), 1u);

    // Read before the move, so the difference takes in everything from the change to its arrival.
    // The clock keeps running while the sockets work, hence a limit of five intervals and not one.
    const double start = clock.nowMs();
    aliceCube->setX(250);
    aliceCube->setRotationY(30);
    ASSERT_TRUE(runUntil([&] { return copy->x() == 250; }));
    EXPECT_LE(clock.nowMs() - start, 5 * MyMultiPlayer::IntervalRate) << "within a few send ticks";
    // Compared with a tolerance, unlike x, which must arrive exactly.
    EXPECT_NEAR(copy->eulers(1), 30, 1e-4);

    // Bob's own cube is never moved by the echo of his own slot.
    bobCube->setZ(-40);
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "B-CUBE")->z() == -40; }));
    EXPECT_EQ(bobCube->z(), -40);

    // `copy` was fetched earlier and is still held here, so its flag can be read after Bob has
    // dropped Alice.
    alice.mp.Disconnect();
    ASSERT_TRUE(runUntil([&] { return copy->isDeleted; }));
    EXPECT_EQ(bob.mp.copiesOf(alice.mp.playerGuid()), 0u);
    EXPECT_FALSE(bob.mp.connectedPlayers().contains(alice.mp.playerGuid()));
    EXPECT_TRUE(copyAt(alice, "B-CUBE")->isDeleted) << "other players' copies go with our own disconnect";
}

TEST_F(RoomTest, RemovalOfACubeAtRestReachesTheOtherPlayer)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    // Alice's engine runs her multiplayer object, so her cube reports its own removal.
    torvane::testing::EngineHarness engine;
    // Moved out of the player while `alice.mp` still refers to it. The engine harness is declared
    // after Alice, so it is destroyed first, while the host that the multiplayer object uses still
    // exists.
    engine.engine->services().multiplayer = std::move(alice.owned);
    engine.engine->Play();
    auto aliceCube = alice.host.own("A-CUBE", "NODE");
    // There is no addObject call here: turning on the send flag under a playing engine was enough
    // to register the cube.
    ASSERT_EQ(alice.mp.registeredCount(), 1u);
    join(alice);
    join(bob);
    ASSERT_TRUE(runUntil([&] { return copyAt(bob, "A-CUBE") != nullptr; }));
    auto copy = copyAt(bob, "A-CUBE");
    loop.advance(3 * MyMultiPlayer::IntervalRate);  // the cube is at rest

    // The map's entry and the test's own reference go at once, so the removal must not depend on
    // finding the cube at the next tick; it has to be noted when Remove is called.
    aliceCube->Remove();
    alice.host.objects.erase("A-CUBE");
    aliceCube.reset();  // released before the next tick
    ASSERT_TRUE(runUntil([&] { return copy->isDeleted; }));
}

// The raw client owns a slot but sends no heartbeats, while Bob, who owns no cube, sends nothing
// but those. Alice must drop the first and keep the second.
TEST_F(RoomTest, HeartbeatSilentPlayerIsDroppedAfterTheTimeout)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    join(alice);
    join(bob);
    auto silent = rawClient(alice.mp.roomKey());
    // Written a single time and not renewed, so the silence begins here.
    silent->room->setProperty(kMallory, slotRecord(kMallory, {cubeState("M-CUBE", kMallory)}));
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "M-CUBE") != nullptr; }));
    const double seen = clock.nowMs();

    ASSERT_TRUE(runUntil([&] { return !alice.mp.connectedPlayers().contains(kMallory); }, 60000));
    const double silence = clock.nowMs() - seen;
    EXPECT_GE(silence, MyMultiPlayer::DisconnectTimeout);
    // The timeout is noticed at a periodic check and not at the moment it runs out, so up to two
    // rounds of that check are allowed on top.
    EXPECT_LE(silence, MyMultiPlayer::DisconnectTimeout + 2 * MyMultiPlayer::PlayersUpdateIntervalRate);
    EXPECT_TRUE(copyAt(alice, "M-CUBE")->isDeleted);
    EXPECT_TRUE(alice.mp.connectedPlayers().contains(bob.mp.playerGuid())) << "bob's heartbeats keep him";
}

TEST_F(RoomTest, MessagesReachEveryoneAndReservedSubjectsGoToThePanels)
{
    js::Heap heap;
    // Script object in the form the game supplies: init gets the message and adds one line to the
    // object's list. It is evaluated once for each player, so their lists are separate.
    const char* block =
        "({ seen: [], init: function (m) { this.seen.push([m.subject, m.message, m.fromPlayer, "
        "m.toPlayer].join('|')); } })";
    Player alice(loop, "alice"), bob(loop, "bob");
    alice.mp.onMessageReceive = heap.evaluate(block);
    bob.mp.onMessageReceive = heap.evaluate(block);
    std::vector<std::string> chat, scores;
    bob.mp.onChatMessage = [&](const AmfObject& m) { chat.push_back(NetValues::text(m, "message")); };
    bob.mp.onScoreUpdate = [&](const AmfObject& m) { scores.push_back(NetValues::text(m, "message")); };
    join(alice);
    join(bob);

    alice.mp.SendMessage("hello", "world", std::string("carol"));
    alice.mp.SendMessage("_chat", "hi all");
    alice.mp.setPlayerScore("42");
    auto seen = [](Player& p) { return p.mp.onMessageReceive.get("seen"); };
    // Three messages each: the plain one, the chat line and the score. Those with a reserved
    // subject reach the game's block too, besides their panel handler.
    ASSERT_TRUE(runUntil([&] { return seen(bob).length() == 3 && seen(alice).length() == 3; }));
    EXPECT_EQ(seen(bob).get(0u).toString(), "hello|world|alice|carol") << "toPlayer does not filter";
    EXPECT_EQ(seen(alice).get(0u).toString(), "hello|world|alice|carol") << "the sender hears itself";
    EXPECT_EQ(chat, std::vector<std::string>{"hi all"});
    EXPECT_EQ(scores, std::vector<std::string>{"42"});
}

// One raw client writes forged slots, bad values, too many objects and odd broadcasts. Alice has
// to stay connected, keep Bob's and her own objects as they were, and still take honest updates
// afterwards.
TEST_F(RoomTest, HostileRecordsChangeNothingAndCrashNothing)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    auto aliceCube = alice.host.own("A-CUBE", "NODE");
    alice.mp.addObject("A-CUBE", aliceCube);
    auto bobCube = bob.host.own("B-CUBE", "NODE");
    bob.mp.addObject("B-CUBE", bobCube);
    join(alice);
    join(bob);
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "B-CUBE") != nullptr; }));
    // Kept for the checks at the end: Bob's cube stays at 0 until then, so a forged x of 999 would
    // show on this copy.
    auto bobsCopy = copyAt(alice, "B-CUBE");
    std::vector<std::string> said;
    alice.mp.onChatMessage = [&](const AmfObject& m) { said.push_back(NetValues::text(m, "message")); };

    auto mallory = rawClient(alice.mp.roomKey());
    // Records in a slot that is not their sender's own, both ways round.
    mallory->room->setProperty(bob.mp.playerGuid(), slotRecord(kMallory, {cubeState("B-CUBE", kMallory, 999)}));
    // The slot is Mallory's this time, while the record inside names Bob.
    auto impostor = cubeState("B-CUBE", bob.mp.playerGuid(), 999);
    mallory->room->setProperty(kMallory, slotRecord(bob.mp.playerGuid(), {impostor}));
    // Its own slot: another player's objects, bad values, method and identity keys, a flood.
    AmfObject poison = cubeState("B-CUBE", kMallory, 999);
    // These keys ride on a state for a cube that belongs to Bob, so none of them may reach his
    // copy.
    poison.set("y", AmfValue(std::numeric_limits<double>::infinity()));
    poison.set("Remove", AmfValue(true));
    poison.set("name", AmfValue("pwned"));
    poison.set("effectedByPlayerGuid", AmfValue(std::string(20000, 'x')));
    // Names Alice's own cube under Mallory's guid and marks it as deleted.
    AmfObject removal = cubeState("A-CUBE", kMallory);
    removal.set("isDeleted", AmfValue(true));
    mallory->room->setProperty(kMallory, slotRecord(kMallory, {poison, removal}));
    // Six writes of 50 new guids make 300, FLOOD-0 to FLOOD-299. Each write replaces the slot's
    // value, so the loop waits until Alice has taken one before it sends the next; otherwise a
    // batch could be lost under its successor. Copies from earlier writes stay, so the expected
    // count goes 50, 100, 150 and so on up to the limit per player.
    for (int write = 0; write < 6; ++write) {
        std::vector<AmfObject> flood;
        for (int i = 0; i < 50; ++i) flood.push_back(cubeState("FLOOD-" + std::to_string(write * 50 + i), kMallory));
        mallory->room->setProperty(kMallory, slotRecord(kMallory, std::move(flood)));
        const std::size_t expected = std::min<std::size_t>(50 * (write + 1), MyMultiPlayer::maxCopiesPerPlayer);
        ASSERT_TRUE(runUntil([&] { return alice.mp.copiesOf(kMallory) >= expected; }));
    }
    // Broadcasts to handlers that are not entry points, and malformed ones.
    mallory->room->send("Clean", {});
    mallory->room->send("Disconnect", {AmfValue(1.0)});
    mallory->room->send("processCommand", {AmfValue("disconnect")});
    mallory->room->send("processCommand", {});
    AmfObject longMessage;
    longMessage.set("subject", AmfValue("_chat"));
    // Longer than a message may be: the receiver cuts the text to maxMessageLength and still
    // delivers it.
    longMessage.set("message", AmfValue(std::string(20000, 'm')));
    mallory->room->send("ReceiveMessage", {AmfValue(longMessage)});
    // A marker sent last: messages on one connection arrive in order, so once it is seen, what was
    // sent before it has been dealt with.
    AmfObject done;
    done.set("subject", AmfValue("_chat"));
    done.set("message", AmfValue("done"));
    mallory->room->send("ReceiveMessage", {AmfValue(done)});
    ASSERT_TRUE(runUntil([&] { return !said.empty() && said.back() == "done"; }))
        << alice.mp.isConnected() << " mallory " << int(mallory->connection.state()) << " "
        << mallory->connection.lastError() << " said " << said.size();

    EXPECT_TRUE(alice.mp.isConnected());
    EXPECT_FALSE(aliceCube->isDeleted) << "a removal counts only for the sender's own objects";
    EXPECT_EQ(bobsCopy->x(), 0);
    EXPECT_EQ(bobsCopy->y(), 0);
    EXPECT_EQ(bobsCopy->name(), "");
    EXPECT_EQ(bobsCopy->effectedByPlayerGuid, "");
    EXPECT_FALSE(bobsCopy->isDeleted);
    EXPECT_EQ(alice.mp.copiesOf(kMallory), MyMultiPlayer::maxCopiesPerPlayer);
    // The shortened line and the marker make two; the broadcasts to other names and the empty
    // command added nothing.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].size(), MyMultiPlayer::maxMessageLength);

    // Bob still drives his cube at Alice's.
    bobCube->setX(7);
    ASSERT_TRUE(runUntil([&] { return bobsCopy->x() == 7; }));
}

TEST_F(RoomTest, ConnectionTheServerClosesIsTornDownAndReported)
{
    js::Heap heap;
    Player alice(loop, "alice");
    alice.mp.onDisconnect = heap.evaluate("({ calls: 0, init: function () { this.calls++; } })");
    join(alice);
    // Asks the server to close the connection, so Alice loses it from outside and not by a call of
    // her own.
    alice.mp.connection()->call("closeConnection", {});
    ASSERT_TRUE(runUntil([&] { return !alice.mp.isConnected(); }));
    EXPECT_EQ(alice.mp.connection(), nullptr);
    EXPECT_EQ(alice.mp.onDisconnect.get("calls").toNumber(), 1);
    EXPECT_EQ(alice.host.alerts, std::vector<std::string>{"Error|Could not connect to the multiplayer server"});
    // The ticks stopped with it: nothing is written to a dead room.
    loop.advance(5 * MyMultiPlayer::PlayersUpdateIntervalRate);
    // Disconnecting once more is accepted, but the count stays at 1, as there was no connection
    // left to end.
    EXPECT_TRUE(alice.mp.Disconnect());
    EXPECT_EQ(alice.mp.onDisconnect.get("calls").toNumber(), 1);
}

TEST_F(RoomTest, LateCurrentStateAnswerOfAJoinIsApplied)
{
    // Alice runs on a loop of her own, held still while Bob joins: her answer can only come
    // after his join wait.
    app::EventLoop aliceLoop{clock};
    // Two loops share one clock: advancing Bob's moves the time for Alice as well, but her due
    // work waits until her own loop is run.
    Player alice(aliceLoop, "alice"), bob(loop, "bob");
    auto aliceCube = alice.host.own("A-CUBE", "NODE");
    aliceCube->setX(30);
    alice.mp.addObject("A-CUBE", aliceCube);
    ASSERT_TRUE(alice.mp.Connect(address()));
    ASSERT_TRUE(net::test::advanceUntil(aliceLoop, [&] { return alice.mp.isConnected(); }));
    aliceLoop.advance(3 * MyMultiPlayer::IntervalRate);  // written once, then at rest

    bob.host.nodes["NODE"] = {};
    ASSERT_TRUE(bob.mp.Connect(address()));
    ASSERT_TRUE(runUntil([&] { return bob.mp.synced(); }));
    // Bob is synced, so one full JoinWait on his loop ends his join while Alice's answer is still
    // unsent.
    loop.advance(MyMultiPlayer::JoinWait);
    ASSERT_TRUE(bob.mp.isConnected());
    ASSERT_EQ(copyAt(bob, "A-CUBE"), nullptr);
    ASSERT_TRUE(runUntil([&] {
        // From here on Alice's loop runs whenever Bob's condition is checked, so she can read his
        // request and answer it.
        aliceLoop.runDue();
        return copyAt(bob, "A-CUBE") != nullptr;
    }));
    // The cube was at rest at 30 before Bob joined, so the late answer must carry its whole state
    // and not just changes.
    EXPECT_EQ(copyAt(bob, "A-CUBE")->x(), 30);
}

// Each player answers a join for its own objects: the newcomer takes every answer, so it sees
// every resting object of the room at once.
TEST_F(RoomTest, ThirdToJoinSeesBothOthersRestingObjects)
{
    Player alice(loop, "alice"), bob(loop, "bob"), carol(loop, "carol");
    ownCube(alice, "A-CUBE", 30);
    ownCube(bob, "B-CUBE", 40);
    join(alice);
    join(bob);
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "B-CUBE") && copyAt(bob, "A-CUBE"); }));
    loop.advance(3 * MyMultiPlayer::IntervalRate);  // both cubes at rest: only heartbeats now

    // Carol owns nothing and comes when both cubes have stopped moving, so what she sees has to
    // come from the answers to her join.
    join(carol);
    ASSERT_TRUE(runUntil([&] { return copyAt(carol, "A-CUBE") && copyAt(carol, "B-CUBE"); }))
        << "A-CUBE " << (copyAt(carol, "A-CUBE") != nullptr) << ", B-CUBE " << (copyAt(carol, "B-CUBE") != nullptr);
    EXPECT_EQ(copyAt(carol, "A-CUBE")->x(), 30);
    EXPECT_EQ(copyAt(carol, "B-CUBE")->x(), 40);
    EXPECT_EQ(carol.mp.copiesOf(alice.mp.playerGuid()), 1u);
    EXPECT_EQ(carol.mp.copiesOf(bob.mp.playerGuid()), 1u);
    EXPECT_EQ(carol.host.spawns, 2) << "one copy each, whatever the order of the answers";
}

// Bob's join begins while Alice still waits out hers: his ask for the current state comes before
// she answers any, and her first state write reaches him during his own wait. He keeps it, so
// her cube at rest is his to see, and his is hers.
TEST_F(RoomTest, PlayersWhoJoinTogetherSeeEachOthersRestingObjects)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    ownCube(alice, "A-CUBE", 30);
    ownCube(bob, "B-CUBE", 40);
    alice.host.nodes["NODE"] = {};
    bob.host.nodes["NODE"] = {};
    ASSERT_TRUE(alice.mp.Connect(address()));
    ASSERT_TRUE(runUntil([&] { return alice.mp.synced(); }));
    // Half of Alice's wait is over, so Bob's connect and sync must fit into the other half; the
    // assertion after his sync checks that they did.
    loop.advance(MyMultiPlayer::JoinWait / 2);
    ASSERT_FALSE(alice.mp.isConnected());
    ASSERT_TRUE(bob.mp.Connect(address()));
    ASSERT_TRUE(runUntil([&] { return bob.mp.synced(); }));
    ASSERT_FALSE(alice.mp.isConnected()) << "Bob's join began during Alice's wait";
    ASSERT_TRUE(runUntil([&] { return alice.mp.isConnected() && bob.mp.isConnected(); }));
    // Neither cube moves again: only heartbeats from here on.
    ASSERT_TRUE(runUntil([&] { return copyAt(alice, "B-CUBE") && copyAt(bob, "A-CUBE"); }, 3000))
        << "A-CUBE at Bob's " << (copyAt(bob, "A-CUBE") != nullptr) << ", B-CUBE at Alice's "
        << (copyAt(alice, "B-CUBE") != nullptr);
    EXPECT_EQ(copyAt(bob, "A-CUBE")->x(), 30);
    EXPECT_EQ(copyAt(alice, "B-CUBE")->x(), 40);
}

// A server that ignores shared objects never syncs the room: the join fails by its time-out
// through the connection's failure road.
TEST_F(RoomTest, JoinWithoutAFirstSyncFailsByTheTimeout)
{
    net::test::TestServer silent({"--ignore-shared-objects", "1"});
    ASSERT_EQ(silent.unavailable(), "");
    js::Heap heap;
    // One round keeps the default and one sets 2000, which shows that the setter takes effect.
    // Each round has a new player, so alerts and disconnect calls are counted from zero.
    for (const double timeout : {MyMultiPlayer::DefaultJoinTimeout, 2000.0}) {
        Player alice(loop, "alice");
        alice.mp.onDisconnect = heap.evaluate("({ calls: 0, init: function () { this.calls++; } })");
        if (timeout != MyMultiPlayer::DefaultJoinTimeout) alice.mp.setJoinTimeout(timeout);
        ASSERT_TRUE(alice.mp.Connect("127.0.0.1:" + std::to_string(silent.port())));
        // The connection itself comes up; what stays away is the room's first sync. The timeout is
        // measured from this point.
        ASSERT_TRUE(runUntil([&] { return alice.mp.connection() && alice.mp.connection()->isConnected(); }));
        const double joined = clock.nowMs();
        ASSERT_TRUE(runUntil([&] { return alice.mp.connection() == nullptr; }, 60000));
        EXPECT_GE(clock.nowMs() - joined, timeout);
        // The clock goes on in steps while the sockets work, so the end is seen a little late; 50
        // ms are allowed for that.
        EXPECT_LE(clock.nowMs() - joined, timeout + 50);
        EXPECT_FALSE(alice.mp.isConnected());
        EXPECT_FALSE(alice.mp.connecting());
        EXPECT_EQ(alice.host.alerts, std::vector<std::string>{"Error|Could not connect to the multiplayer server"});
        EXPECT_EQ(alice.mp.onDisconnect.get("calls").toNumber(), 1) << "the game's disconnect block hears of it";
    }
}

// A server that floods pings and never reads: the player's answers pile up to the send
// queue's limit, then the server is dropped and the game hears of it as of any lost server.
TEST(StalledServer, IsDroppedThroughTheDisconnectRoad)
{
    net::test::FloodingServer server;
    ASSERT_GT(server.port(), 0);
    js::Heap heap;
    app::ManualClock clock{1000};
    app::EventLoop loop{clock};
    FakeMultiplayerHost host;
    MyMultiPlayer mp(loop, host);
    // That is 262144 bytes, set before Connect so that it holds from the first answer on.
    constexpr std::size_t cap = 256 << 10;  // the setting, small so that few pings fill it
    mp.setSendQueueLimit(cap);
    mp.onDisconnect = heap.evaluate("({ calls: 0, init: function () { this.calls++; } })");
    ASSERT_TRUE(mp.Connect("127.0.0.1:" + std::to_string(server.port())));
    std::size_t peak = 0;
    ASSERT_TRUE(net::test::advanceUntil(
        loop,
        [&] {
            // The largest size is kept at each check, because the connection is gone by the end
            // and can no longer be asked. The null test covers the time when there is none.
            if (mp.connection()) peak = std::max(peak, mp.connection()->sendQueueBytes());
            return mp.onDisconnect.get("calls").toNumber() == 1;
        },
        60000));
    EXPECT_EQ(mp.connection(), nullptr);
    EXPECT_FALSE(mp.connecting());
    EXPECT_EQ(host.alerts, std::vector<std::string>{"Error|Could not connect to the multiplayer server"});
    EXPECT_LE(peak, cap);
    // The player has already let go; this waits until the server's end sees the drop as well.
    EXPECT_TRUE(net::test::driveUntil(
        loop, [&] { return server.droppedByClient(); }, 5000));
}

TEST(MultiplayerOffline, ConnectNeedsAProjectAndDisconnectWithoutConnectionIsQuiet)
{
    js::Heap heap;
    app::ManualClock clock;
    app::EventLoop loop(clock);
    FakeMultiplayerHost host;
    MyMultiPlayer mp(loop, host);
    mp.onDisconnect = heap.evaluate("({ calls: 0, init: function () { this.calls++; } })");
    // A guid written out with its four hyphens has 36 characters, and the player has one before it
    // connects to anything.
    EXPECT_EQ(mp.playerGuid().size(), 36u);
    // With an empty project guid Connect refuses at once and leaves no attempt pending.
    host.project.clear();
    EXPECT_FALSE(mp.Connect("127.0.0.1:1"));
    EXPECT_FALSE(mp.connecting());
    // Still true with nothing to end, but the game's disconnect block is not called.
    EXPECT_TRUE(mp.Disconnect());
    EXPECT_EQ(mp.onDisconnect.get("calls").toNumber(), 0);
}

TEST_F(RoomTest, CleanLeavesTheRoomQuietlyAndCancelledJoinStillReportsTheDisconnect)
{
    js::Heap heap;
    const char* counter = "({ calls: 0, init: function () { this.calls++; } })";
    Player alice(loop, "alice"), bob(loop, "bob");
    alice.mp.onDisconnect = heap.evaluate(counter);
    join(alice);
    join(bob);
    ASSERT_TRUE(runUntil([&] { return bob.mp.connectedPlayers().contains(alice.mp.playerGuid()); }));
    alice.mp.Clean();
    EXPECT_FALSE(alice.mp.isConnected());
    EXPECT_TRUE(alice.mp.onDisconnect.isNull()) << "the engine's clean-up drops the block first";
    // The leave is quiet for Alice's scripts but not for the room: Bob still has to lose her
    // entry.
    ASSERT_TRUE(runUntil([&] { return !bob.mp.connectedPlayers().contains(alice.mp.playerGuid()); }));

    // Bob leaves before the counter is set, so the one call counted further down belongs to the
    // cancelled join.
    bob.mp.Disconnect();
    bob.mp.onDisconnect = heap.evaluate(counter);
    // Makes the host answer the login with a cancel. The player treats this as a disconnect: it
    // gives up the connection it had opened and calls the block.
    bob.host.cancelJoin = true;
    ASSERT_TRUE(bob.mp.Connect(address()));
    ASSERT_TRUE(runUntil([&] { return bob.mp.onDisconnect.get("calls").toNumber() == 1; }));
    EXPECT_EQ(bob.mp.connection(), nullptr);
    EXPECT_FALSE(bob.mp.connecting());
}

// Bob's side holds one cube of his own and one copy of Alice's, so the test has both answers at
// hand.
TEST_F(RoomTest, TheOtherPlayerTestHoldsForTheOtherPlayersCopyOnly)
{
    Player alice(loop, "alice"), bob(loop, "bob");
    auto aliceCube = alice.host.own("A-CUBE", "NODE");
    alice.mp.addObject("A-CUBE", aliceCube);
    auto bobCube = bob.host.own("B-CUBE", "NODE");
    bob.mp.addObject("B-CUBE", bobCube);
    join(alice);
    join(bob);
    ASSERT_TRUE(runUntil([&] { return copyAt(bob, "A-CUBE") != nullptr; }));

    // What the generated `ifotherlayer` asks of the multiplayer object, on Bob's side.
    js::Heap heap;
    const js::Value mp = bob.mp.wrapper(heap);
    // Hands the mesh over as its script object and calls the method by name, the way a script
    // would.
    const auto otherPlayer = [&](MyMesh& mesh) {
        const js::Value object = mesh.wrapper(heap);
        return mp.callMethod("isOtherPlayer", std::span<const js::Value>(&object, 1)).toBoolean();
    };
    EXPECT_TRUE(otherPlayer(*copyAt(bob, "A-CUBE")));
    EXPECT_FALSE(otherPlayer(*bobCube));
    const js::Value none = js::Value::null();
    // A null object is nobody's copy, so the answer is false and not a failure.
    EXPECT_FALSE(mp.callMethod("isOtherPlayer", std::span<const js::Value>(&none, 1)).toBoolean());
}
