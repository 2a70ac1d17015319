// The state record of a networked object: what goes out, and what a received record may change.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyCube.hpp"
#include "online/MultiplayerFakes.hpp"
#include "online/MultiplayerUtils.hpp"
#include "online/NetValues.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using codec::AmfObject;
using codec::AmfValue;

namespace {

// kMe is what utils gives as the own player id, and kOther is the default sender in state(), so a
// record counts as another player's unless a test says otherwise.
const std::string kMe = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string kOther = "BBBBBBBB-0000-4000-8000-000000000002";

// The one cube plays both ends: getObjForMultiPlayer builds outgoing records from it and
// setObjForMultiPlayer applies received ones to it, with no engine or connection in between.
class NetStateTest : public ::testing::Test {
protected:
    NetStateTest()
    {
        cube.setGuid("CUBE");
        cube.originalGuid = "NODE";
        cube.setMultiPlayerSend(true);
        cube.multiPlayerReceive = true;
    }
    // Builds a record as if received from the player named in from. The defaults go in first, so a
    // case that passes its own guid sets that key again, with the later value.
    AmfObject state(std::initializer_list<std::pair<const char*, AmfValue>> members, const std::string& from = kOther)
    {
        AmfObject s;
        s.set("guid", AmfValue("CUBE"));
        s.set("playerGuid", AmfValue(from));
        for (const auto& [key, value] : members) s.set(key, value);
        return s;
    }

    MultiplayerUtils utils{[] { return kMe; }, [] { return std::string("me"); }};
    MyCube cube;
};

}  // namespace

TEST_F(NetStateTest, FirstBuildGoesOutThenOnlyWhatChanged)
{
    // A name on the property list need not exist on the object, and the build has to pass over it
    // without failing.
    cube.multiPlayerProps.push_back("noSuchMember");
    auto first = utils.getObjForMultiPlayer(cube);
    ASSERT_TRUE(first);
    EXPECT_EQ(NetValues::text(*first, "playerGuid"), kMe);  // the sender, whatever the object holds
    EXPECT_EQ(first->get("x")->asNumber(), 0);
    EXPECT_FALSE(first->get("noSuchMember")) << "a member the object lacks is left out";
    EXPECT_TRUE(cube.isDirty);

    // The build that finds no difference still returns a record and clears isDirty. A caller
    // therefore learns from isDirty, not from the returned record, whether there is something to
    // send; only the build after that returns nothing.
    cube.isDirty = true;  // dirty, but nothing differs from the last build
    EXPECT_TRUE(utils.getObjForMultiPlayer(cube));
    EXPECT_FALSE(cube.isDirty);
    EXPECT_FALSE(utils.getObjForMultiPlayer(cube)) << "clean objects are skipped";

    // setX has to mark the cube dirty itself: no line here sets the flag again, and a clean cube
    // would yield no record. Of the two coordinates checked, just x, now 12 instead of 0, enters
    // deltaProps.
    cube.setX(12);
    ASSERT_TRUE(utils.getObjForMultiPlayer(cube));
    ASSERT_TRUE(cube.deltaProps);
    EXPECT_EQ(cube.deltaProps->get("x")->asNumber(), 12);
    EXPECT_FALSE(cube.deltaProps->get("y"));
    EXPECT_TRUE(cube.deltaProps->get("guid")) << "constant keys always travel in a change set";
    EXPECT_TRUE(cube.isDirty);
}

TEST_F(NetStateTest, RemovalOfAnObjectAtRestStillGoesOut)
{
    // It takes two builds to bring the cube to rest: the first sends the whole state and leaves
    // isDirty set, the second finds nothing new and clears it.
    utils.getObjForMultiPlayer(cube);
    cube.isDirty = true;
    utils.getObjForMultiPlayer(cube);
    ASSERT_FALSE(cube.isDirty);

    cube.Remove();
    auto record = utils.getObjForMultiPlayer(cube);
    ASSERT_TRUE(record);
    EXPECT_TRUE(cube.isDirty) << "the send tick keeps only records of objects still dirty";
    EXPECT_TRUE(NetValues::flag(*record, "isDeleted"));

    // Other constant keys alone are no change.
    cube.multiPlayerReceive = false;
    // The removal was part of the last build, so multiPlayerReceive, now false, is the sole
    // difference left. The flag is set by hand to force a comparison, and the build clears it
    // again.
    cube.isDirty = true;
    utils.getObjForMultiPlayer(cube);
    EXPECT_FALSE(cube.isDirty);
}

TEST_F(NetStateTest, ReceivedRecordWritesOnlyNetworkPropertiesOfTheirOwnType)
{
    const double inf = std::numeric_limits<double>::infinity();
    // This text has the right type for effectedByPlayerGuid, so only its length can get it
    // refused. If it were stored, kOther would no longer hold the authority and the later cases
    // would be skipped for that reason instead.
    const std::string huge(100000, 'x');
    struct Case {
        const char* key;
        AmfValue value;
    };
    // The values are not converted to fit: the text 12 does not become a number for z, nor does
    // true become 1 for eulersX.
    const Case hostile[] = {
        {"x", AmfValue(inf)},
        {"y", AmfValue(std::numeric_limits<double>::quiet_NaN())},
        {"z", AmfValue("12")},
        {"eulersX", AmfValue(true)},
        {"effectedByPlayerGuid", AmfValue(huge)},
        {"name", AmfValue("renamed")},  // not network state
        {"Remove", AmfValue(true)},     // a method
        {"AddEventListener", AmfValue(1.0)},
        {"guid", AmfValue("OTHER")},  // identity
        {"originalGuid", AmfValue("OTHER")},
        {"multiPlayerSend", AmfValue(false)},  // constant: forced applies only
        {"isDeleted", AmfValue(true)},
        {"texture", AmfValue("evil.png")},
    };
    // The cases share one cube and every field is checked after each of them, so a value that
    // lands in the wrong field is caught under the key that caused it.
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.key);
        utils.setObjForMultiPlayer(cube, state({{c.key, c.value}}));
        EXPECT_EQ(cube.x(), 0);
        EXPECT_EQ(cube.y(), 0);
        EXPECT_EQ(cube.z(), 0);
        EXPECT_EQ(cube.eulers(0), 0);
        EXPECT_EQ(cube.effectedByPlayerGuid, "");
        EXPECT_EQ(cube.name(), "");
        EXPECT_EQ(cube.guid(), "CUBE");
        EXPECT_EQ(cube.originalGuid, "NODE");
        EXPECT_TRUE(cube.multiPlayerSend());
        EXPECT_FALSE(cube.isDeleted);
        EXPECT_EQ(cube.texture(), "");
    }
    // Bad entries next to good ones cost only themselves.
    utils.setObjForMultiPlayer(cube, state({{"x", AmfValue(inf)}, {"y", AmfValue(5.0)}, {"time", AmfValue(77.0)}}));
    EXPECT_EQ(cube.x(), 0);
    EXPECT_EQ(cube.y(), 5);
    // The record's time is stored under another name, lastUpdateTime.
    EXPECT_EQ(cube.lastUpdateTime, 77);
}

// The last argument, true, selects the forced apply. It lets through multiPlayerSend, which the
// plain apply refuses, while guid stays closed in both.
TEST_F(NetStateTest, ForcedApplyWritesFlagsButNeverIdentity)
{
    utils.setObjForMultiPlayer(cube,
                               state({{"multiPlayerSend", AmfValue(false)},
                                      {"multiPlayerInstance", AmfValue(true)},
                                      {"guid", AmfValue("OTHER")},
                                      {"playerName", AmfValue("bob")},
                                      {"x", AmfValue(3.0)}}),
                               true);
    EXPECT_FALSE(cube.multiPlayerSend());
    EXPECT_TRUE(cube.multiPlayerInstance);
    EXPECT_EQ(cube.playerName(), "bob");
    EXPECT_EQ(cube.x(), 3);
    EXPECT_EQ(cube.guid(), "CUBE");
    // state() put kOther in the record as playerGuid, so the empty value here shows that applying
    // a record does not copy the sender's id.
    EXPECT_EQ(cube.playerGuid(), "");
}

TEST_F(NetStateTest, AnObjectHitByAnotherPlayerFollowsOnlyThatPlayer)
{
    cube.effectedByPlayerGuid = kOther;
    // Without this the cube might be skipped merely for being clean, and the next check would
    // prove nothing about authority.
    cube.isDirty = true;
    EXPECT_FALSE(utils.getObjForMultiPlayer(cube)) << "the other player sends it now";

    const std::string third = "CCCCCCCC-0000-4000-8000-000000000003";
    utils.setObjForMultiPlayer(cube, state({{"x", AmfValue(9.0)}}, third));
    EXPECT_EQ(cube.x(), 0) << "a record of a player without the authority is skipped";
    utils.setObjForMultiPlayer(cube, state({{"x", AmfValue(4.0)}}, kOther));
    EXPECT_EQ(cube.x(), 4);

    // A record naming a new authority takes over, and the authority travels with it.
    utils.setObjForMultiPlayer(cube, state({{"x", AmfValue(6.0)}, {"effectedByPlayerGuid", AmfValue(third)}}, third));
    // The same player was refused with x 9 above. This record passes because it names its sender
    // as the authority; checked against the old authority alone, x would have stayed 4.
    EXPECT_EQ(cube.x(), 6);
    EXPECT_EQ(cube.effectedByPlayerGuid, third);

    // A per-player instance is stamped with the own player and sent whatever its authority.
    cube.multiPlayerInstance = true;
    cube.isDirty = true;
    ASSERT_TRUE(utils.getObjForMultiPlayer(cube));
    // Building the record is what writes these two fields, from the two callbacks given to utils.
    EXPECT_EQ(cube.playerGuid(), kMe);
    EXPECT_EQ(cube.playerName(), "me");
}

TEST(NetRegistrationTest, MeshesRegisterForSendingOnlyWhileTheGameRuns)
{
    torvane::testing::EngineHarness h;
    app::ManualClock clock;
    app::EventLoop loop(clock);
    torvane::testing::FakeMultiplayerHost host;
    auto owned = std::make_unique<MyMultiPlayer>(loop, host);
    // The reference is taken before ownership moves to the engine's services, and it is valid
    // until the reset at the end of the test.
    MyMultiPlayer& mp = *owned;
    h.engine->services().multiplayer = std::move(owned);

    auto cube = std::make_shared<MyCube>();
    cube->setGuid("CUBE");
    cube->setMultiPlayerSend(true);
    EXPECT_EQ(mp.registeredCount(), 0u);

    h.engine->Play();
    // The value is already true from before Play, so the setter has to register the cube even when
    // the flag does not change.
    cube->setMultiPlayerSend(true);
    EXPECT_EQ(mp.registeredCount(), 1u);
    cube->setMultiPlayerSend(false);
    EXPECT_EQ(mp.registeredCount(), 0u);

    // Another player's object is never sent from here; a per-player instance takes our guid.
    auto theirs = std::make_shared<MyCube>();
    theirs->setGuid("THEIRS");
    theirs->playerGuidOwn = kOther;
    theirs->setMultiPlayerSend(true);
    EXPECT_EQ(mp.registeredCount(), 0u);
    auto instance = std::make_shared<MyCube>();
    instance->setGuid("INSTANCE");
    instance->multiPlayerInstance = true;
    instance->setMultiPlayerSend(true);
    EXPECT_EQ(mp.registeredCount(), 1u);
    EXPECT_EQ(instance->playerGuid(), mp.playerGuid());
    // The harness is declared first and so destroyed last. Without this reset its services would
    // keep the multiplayer object beyond the life of the loop and host it was built on.
    h.engine->services().multiplayer.reset();
}

TEST_F(NetStateTest, ScriptRecordsCarryOnlyData)
{
    js::Heap heap;
    heap.defineGlobal("cube", cube.wrapper(heap));
    heap.evaluate(
        "cube.setObjForMultiPlayer({ x: function () { return 1; }, y: 5, z: { valueOf: function () { return 9; } },"
        " guid: 'OTHER', playerGuid: 'P' });");
    // Neither the function nor the object with valueOf counts as data. Script code is not run to
    // obtain a number, so z stays 0 and does not become 9.
    EXPECT_EQ(cube.x(), 0);
    EXPECT_EQ(cube.y(), 5);
    EXPECT_EQ(cube.z(), 0);
    EXPECT_EQ(cube.guid(), "CUBE");
    // The y written by script comes back out in the built record, guid is still the cube's own,
    // and name is not network state.
    EXPECT_EQ(
        heap.evaluate("var r = cube.getObjForMultiPlayer(true); r.y + '|' + r.guid + '|' + ('name' in r)").toString(),
        "5|CUBE|false");
    EXPECT_EQ(heap.evaluate("cube.multiPlayerProps.length").toNumber(), MultiplayerUtils::base3DProps().size());
}
