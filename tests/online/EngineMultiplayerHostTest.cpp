// The multiplayer object inside the engine: its script member, the join road without a
// dialog and copies made from the game's spawn table.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "online/EngineMultiplayerHost.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"
#include "script/CodeRunner.hpp"

using namespace torvane;

namespace {

// Puts a multiplayer object and a spawn table into an engine and gives scripts that engine under
// the name `engine`. No connection is made: the tests look at the seams between engine, scripts
// and host.
class EngineMultiplayerTest : public ::testing::Test {
protected:
    EngineMultiplayerTest()
    {
        auto runner = std::make_unique<CodeRunner>(loop);
        // The third value is the spawn table, keyed by guid. Its init notes what a copy was given,
        // and the two different parents, 'holder' and 'x', show which one was passed.
        runner->Load(
            js::Value::null(), js::Value::null(),
            heap.evaluate("var spawned = [];"
                          "({ NODE: { parent: 'holder', classObj: { id: 4, level: 'scene', parent: 'x',"
                          "  init: function (parent, guid, player) {"
                          "    spawned.push([this.id, this.level, parent, guid, player].join('|')); } } } })"));
        h.engine->services().codeRunner = std::move(runner);
        // The engine's services own the installed object and `mp` is a plain pointer to it.
        mp = &EngineMultiplayerHost::install(*h.engine, loop, &heap);
        heap.defineGlobal("engine", h.engine->wrapper(heap));
    }

    torvane::testing::EngineHarness h;
    app::ManualClock clock;
    app::EventLoop loop{clock};
    js::Heap heap;
    MyMultiPlayer* mp = nullptr;
};

}  // namespace

TEST_F(EngineMultiplayerTest, GeneratedCodeFindsTheMultiplayerMember)
{
    struct Case {
        const char* expression;
        bool expected;
    };
    // A null object, or one without a parent, must answer false instead of failing. An instance is
    // known by the flag two parents up, as in the fifth row.
    const Case cases[] = {
        {"'multiplayer' in engine", true},
        {"engine.multiplayer.isMyPlayer({ playerGuid: engine.multiplayer.playerGuid })", true},
        {"engine.multiplayer.isMyPlayer({ playerGuid: 'someone else' })", false},
        {"engine.multiplayer.isMyPlayer(null)", false},
        {"engine.multiplayer.isMultiplayerInstance({ parent: { parent: { multiPlayerInstance: true } } })", true},
        {"engine.multiplayer.isMultiplayerInstance({ parent: null })", false},
        {"engine.multiplayer.isConnected", false},
        {"engine.multiplayer.GetCurRoomList()[0] == 'room1'", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heap.evaluate(c.expression).toBoolean(), c.expected) << c.expression;
    }
    // The four members read from the last message, so setting it is enough to test them; join
    // turns the null toPlayer into an empty last part.
    heap.evaluate("engine.multiplayer.lastMessage = { subject: 's', message: 'm', fromPlayer: 'f', toPlayer: null };");
    EXPECT_EQ(heap.evaluate("[engine.multiplayer.subject, engine.multiplayer.message, engine.multiplayer.fromPlayer,"
                            " engine.multiplayer.toPlayer].join('|')")
                  .toString(),
              "s|m|f|");
    // The engine's stop and clean reach it through the service seam.
    EXPECT_EQ(h.engine->services().multiplayer.get(), mp);
}

TEST_F(EngineMultiplayerTest, CopiesComeFromTheSpawnTableWithTheirOwnCodeObject)
{
    EngineMultiplayerHost host;  // made before its engine, as the player's services are
    EXPECT_TRUE(host.spawn("NODE", "COPY-1", "PLAYER-1"));
    // An unknown guid gives false and runs no init, so the list below holds a single entry. In it,
    // 4 and scene come from the code object, while holder is the node's own parent.
    EXPECT_FALSE(host.spawn("NOT-A-NODE", "COPY-2", "PLAYER-1"));
    EXPECT_EQ(heap.evaluate("spawned.join(',')").toString(), "4|scene|holder|COPY-1|PLAYER-1");
}

TEST_F(EngineMultiplayerTest, JoinWithoutADialogTakesTheHostsUserName)
{
    EngineMultiplayerHost host(*h.engine);
    std::string joined = "none";
    // No dialog service is installed here, so the join is called back within the call; without a
    // user name function the name is empty.
    EXPECT_EQ(host.showLoginDialog(
                  true, [&](const std::string& name) { joined = name; }, [] {}),
              nullptr);
    EXPECT_EQ(joined, "");
    h.engine->getUserNameFunc = [] { return std::string("nick"); };
    // The name is asked for at each call, so a function set later takes effect.
    host.showLoginDialog(
        true, [&](const std::string& name) { joined = name; }, [] {});
    EXPECT_EQ(joined, "nick");
}
