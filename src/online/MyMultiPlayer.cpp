/*
 * Joins a game to one shared room on an RTMP server and keeps its objects in step with those of
 * the other players. Connect opens the connection, a successful status shows the login dialog, the
 * name given there leads to join, and the room's first synchronisation asks the others for their
 * state; their answer, or a timer, ends in onConnected, which starts the ticks. Outgoing state
 * goes into the room slot named after our player guid, while other slots come back through onSync
 * and are applied object by object. Commands and chat travel as room broadcasts. Disconnect undoes
 * all of it and renews session_, so callbacks made for an older connection do nothing.
 */
#include "online/MyMultiPlayer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include <spdlog/spdlog.h>

#include "online/NetValues.hpp"
#include "engine/TorvaneEngine.hpp"
#include "online/NetworkObject.hpp"
#include "platform/codec/Guid.hpp"
#include "platform/js/CallArgs.hpp"
#include "platform/js/Heap.hpp"
#include "platform/net/RtmpConnection.hpp"
#include "platform/net/SharedObject.hpp"

namespace torvane {

using codec::AmfArray;
using codec::AmfObject;
using codec::AmfValue;

namespace {

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // A blank text has to leave here: substr with npos as its start would throw.
    if (first == std::string::npos) {
        return {};
    }
    // The last index is inclusive, hence the + 1: for " ab " the indexes are 1 and 2, which gives
    // a length of 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Gives null for a null object as well as for one that takes no part in networking, so callers
// need just one test.
NetworkObject* networked(const GameObjectPtr& object) { return dynamic_cast<NetworkObject*>(object.get()); }

// A received text bounded to `limit` bytes; null and other types read as "".
std::string boundedText(const AmfObject& record, std::string_view key, std::size_t limit)
{
    std::string text = NetValues::text(record, key);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

}  // namespace

// utils_ gets functions instead of values: the guid is created after utils_ is set up and the name
// arrives only in join, yet both are read as they are at the time of the call. The guid is made
// once per instance and so stays the same across reconnects.
MyMultiPlayer::MyMultiPlayer(app::EventLoop& loop, MultiplayerHost& host, std::string defaultServer)
    : loop_(loop), host_(host), utils_([this] { return playerGuid_; }, [this] { return playerName_; }),
      defaultServer_(std::move(defaultServer)), playerGuid_(codec::Guid::create())
{
    // Ties the loop's own clock to the wall clock once. With a wall time of 1000000 and a loop
    // time of 400 the offset is 999600, so at loop time 900 getTime gives 1000500. Later changes
    // to the system clock do not make it jump.
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    epochOffset_ = wall - loop_.nowMs();
}

MyMultiPlayer::MyMultiPlayer(app::EventLoop& loop, std::unique_ptr<MultiplayerHost> host, std::string defaultServer)
    : MyMultiPlayer(loop, *host, std::move(defaultServer))
{
    // host_ was bound to the pointed-to object by the delegated constructor. Moving the unique_ptr
    // leaves that object where it is, so the reference stays valid and this instance now owns it.
    ownedHost_ = std::move(host);
}

MyMultiPlayer::~MyMultiPlayer()
{
    // Timers and handlers capture `this`, so they are taken away before the connection closes;
    // otherwise closing could call into an object that is being destroyed. Unlike Disconnect, this
    // sends no goodbye and runs no script block.
    stopTimers();
    loop_.cancelTimer(joinWait_);
    loop_.cancelTimer(joinTimer_);
    if (rso_) {
        rso_->setSyncHandler({});
        rso_->setMessageHandler({});
    }
    if (connection_) {
        connection_->setStatusHandler({});
        connection_->setCallHandler({});
        connection_->close();
    }
}

MyMultiPlayer* MyMultiPlayer::of(const TorvaneEngine* engine)
{
    // The cast gives null when the engine has no multiplayer service or one of another type, so
    // callers must test the result.
    return engine ? dynamic_cast<MyMultiPlayer*>(const_cast<TorvaneEngine*>(engine)->services().multiplayer.get())
                  : nullptr;
}

const MultiplayerUtils& MyMultiPlayer::utilsOf(const TorvaneEngine* engine)
{
    // Static because a reference to it is returned: it has to outlive the call, and every engine
    // without a multiplayer service shares it.
    static const MultiplayerUtils offline;
    const MyMultiPlayer* multiplayer = of(engine);
    return multiplayer ? multiplayer->utils_ : offline;
}

double MyMultiPlayer::getTime() const { return epochOffset_ + loop_.nowMs(); }

// ---------------------------------------------------------------- connection

bool MyMultiPlayer::Connect(const std::string& address, bool /*autoRooms*/, double /*maxConnections*/)
{
    // The project guid is part of the room key, so no room can be named without it. This test
    // comes before Disconnect, so a refused call leaves a running connection alone.
    if (host_.projectGuid().empty()) {
        return false;
    }
    std::string ip = trim(address);
    // The default server steps in only when neither the caller nor the configuration names one. A
    // blank address with a configured server stays blank here and is filled in further down.
    if (ip.empty() && configuredServer_.empty()) {
        ip = defaultServer_;
    }
    // Comes before connecting_ is set because Disconnect clears that flag. The dialog is closed
    // separately, since Disconnect returns early when there is no connection and would leave it
    // open.
    Disconnect();
    connecting_ = true;
    closeDialog();
    if (ip.empty()) {
        ip = configuredServer_;
    }
    serverInUse_ = ip;
    // Compared after the blanks are filled in: with "a" configured, a blank address or "a" gives
    // false and "b" gives true. With nothing configured, a non-empty default server also counts as
    // private.
    privateServer_ = ip != configuredServer_;
    // Expires the watches of earlier attempts; the watch taken next is what the handlers below
    // compare against. Taking it before the renewal would mute the new connection from the start.
    session_.renew();
    const app::Liveness::Watch session = session_.watch();
    try {
        auto connection = std::make_shared<net::RtmpConnection>(loop_, connectionLimits_);
        connection->setStatusHandler([this, session](const net::RtmpStatus& status) {
            if (!session.expired()) onStatus(status);
        });
        // Whatever the server calls, the answer is 0; only the bandwidth report is looked at, and
        // only to log it.
        connection->setCallHandler([](const std::string& name, const std::vector<AmfValue>& args) -> AmfValue {
            if (name == "onBWDone" && !args.empty() && args[0].isNumber()) {
                spdlog::debug("bandwidth = {} Kbps.", args[0].asNumber());
            }
            return AmfValue(0.0);
        });
        // Stored before connect is called, so that onStatus and Disconnect find the connection as
        // soon as a status arrives.
        connection_ = connection;
        connection->connect("rtmp://" + ip + "/" + AppName);
    } catch (const std::exception& error) {
        spdlog::warn("multiplayer connect failed: {}", error.what());
        // Back to the idle state, so that a later Disconnect has nothing to tear down.
        connection_.reset();
        connecting_ = false;
        return false;
    }
    // True means that the attempt has started, not that it worked: the outcome arrives later in
    // onStatus, and isConnected_ stays false until onConnected.
    return true;
}

void MyMultiPlayer::onStatus(const net::RtmpStatus& status)
{
    if (status.code == "NetConnection.Connect.Success") {
        // The dialog may still answer after its connection is gone. Cancel checks the watch here,
        // while join checks it on its own.
        const app::Liveness::Watch session = session_.watch();
        dialog_ = host_.showLoginDialog(
            privateServer_, [this, session](const std::string& name) { join(session, name); },
            [this, session] {
                if (!session.expired()) Disconnect();
            });
        return;
    }
    // Every status other than success ends up here, also one that arrives while the login dialog
    // is open, so the dialog goes before the alert shows.
    closeDialog();
    host_.showAlert("Error", "Could not connect to the multiplayer server");
    // A connection that failed or that the server closed is gone: tear down our side of it,
    // so the ticks stop and the game hears of it.
    if (connection_ && connection_->state() == net::RtmpConnection::State::Closed) {
        Disconnect();
    }
}

void MyMultiPlayer::join(const app::Liveness::Watch& session, const std::string& userName)
{
    // A name given after the connection was dropped or replaced must not open a room on the new
    // one.
    if (session.expired() || !connection_) {
        return;
    }
    try {
        roomName_ = DefaultRoomName;
        // The project guid keeps games apart that share a server: players meet only when both the
        // project and the room name match.
        roomKey_ = host_.projectGuid() + "_" + roomName_;
        playerName_ = userName;
        // What was learned in an earlier join is dropped before the room can deliver anything. If
        // answeredBy_ kept its entries, the players in it would have their state answers ignored
        // after a rejoin.
        connectedPlayers_.clear();
        newModelsByPlayer_.clear();
        answeredBy_.clear();
        rso_ = connection_->sharedObject(roomKey_, net::Persistence::No);
        // Both handlers are set before use() is called, so the first synchronisation cannot slip
        // past them.
        rso_->setSyncHandler([this, session](const std::vector<net::SharedObjectChange>& changes) {
            if (!session.expired()) onSync(changes);
        });
        rso_->setMessageHandler([this, session](const std::string& handler, const std::vector<AmfValue>& args) {
            if (!session.expired()) onBroadcast(handler, args);
        });
        rso_->use();
        // A server that ignores rooms never syncs: the join fails as a broken connection does.
        loop_.cancelTimer(joinTimer_);
        // firstSync_ turns false when the first synchronisation arrives, so a timer that fires
        // after it does nothing. The id is zeroed first because a timer that has fired has nothing
        // left to cancel.
        joinTimer_ = loop_.setTimer(joinTimeout_, app::Repeating::No, [this, session] {
            joinTimer_ = 0;
            if (session.expired() || !firstSync_ || !connection_) return;
            connection_->abort("the room sent no first synchronisation within " +
                               std::to_string(static_cast<long long>(joinTimeout_)) + " ms");
        });
    } catch (const std::exception& error) {
        spdlog::warn("joining the room failed: {}", error.what());
        // Rolls back a half-made join, including the connection itself, so that the player starts
        // again from Connect.
        Disconnect();
    }
}

bool MyMultiPlayer::Disconnect()
{
    // These resets also count when there is no connection, so they stand before the early return.
    // With isConnected_ already false, SendMessage does nothing during the teardown and
    // objectRemoved queues no removal records.
    isConnected_ = false;
    connecting_ = false;
    firstSync_ = true;
    loop_.cancelTimer(joinWait_);
    joinWait_ = 0;
    loop_.cancelTimer(joinTimer_);
    joinTimer_ = 0;
    if (!connection_) {
        return true;
    }
    // From here on the handlers of this connection are mute, so closing it below does not come
    // back through onStatus as an error alert.
    session_.renew();
    bool ok = true;
    // Every step runs whatever an earlier one threw.
    auto step = [&ok](const char* what, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& error) {
            ok = false;
            spdlog::warn("multiplayer disconnect, {}: {}", what, error.what());
        }
    };
    // The goodbye goes first, while the room can still carry it; the others drop our copies on
    // receiving it. broadcastCommand tests only rso_, so the cleared isConnected_ does not hold it
    // back.
    step("goodbye", [this] {
        if (rso_ && rso_->isConnected()) broadcastCommand("disconnect", AmfValue::null());
    });
    step("ondisconnect", [this] { runBlock(onDisconnect, "ondisconnect"); });
    step("timers", [this] { stopTimers(); });
    step("copies", [this] {
        // The guids are collected first because disconnectPlayer erases from both maps while it
        // works. The set makes sure that a player found in both is handled once.
        std::set<std::string> players;
        for (const auto& [guid, copies] : newModelsByPlayer_) players.insert(guid);
        for (const auto& [guid, time] : connectedPlayers_) players.insert(guid);
        for (const std::string& guid : players) disconnectPlayer(guid);
    });
    // The handlers stay: this may run inside one of them, and the session check mutes them.
    step("room", [this] {
        if (rso_ && rso_->isConnected()) rso_->release();
    });
    step("connection", [this] { connection_->close(); });
    // Released on the next turn: this may run inside one of their own handlers.
    loop_.post([connection = std::move(connection_), room = std::move(rso_)] {});
    connection_.reset();
    rso_.reset();
    closeDialog();
    // False tells that at least one step threw; the connection and the room are let go either way.
    return ok;
}

void MyMultiPlayer::Clean()
{
    // The handlers are cleared before Disconnect, so this teardown runs no onDisconnect block.
    // Swapping the order would call into scripts that are being discarded.
    onConnectEvents_.clear();
    onDisconnect = js::Value::null();
    objList_.clear();
    removedRecords_.clear();
    Disconnect();
}

void MyMultiPlayer::closeDialog()
{
    if (dialog_) {
        // dialog_ is emptied before the host is called: if closing leads back here, for instance
        // through Disconnect, the second call finds nothing to close.
        auto dialog = std::move(dialog_);
        dialog_.reset();
        host_.closeDialog(dialog);
    }
}

void MyMultiPlayer::stopTimers()
{
    // Covers the ticks started by onConnected. The two join timers are cancelled separately, by
    // Disconnect and the destructor.
    for (app::TimerId* id : {&sendTimer_, &playersTimer_, &roomsTimer_}) {
        loop_.cancelTimer(*id);
        *id = 0;
    }
}

// ---------------------------------------------------------------- room

void MyMultiPlayer::onSync(const std::vector<net::SharedObjectChange>& changes)
{
    // The first synchronisation only shows that the room works. Its entries are not read, because
    // a slot holds just a player's last write; the full state is asked for instead.
    if (firstSync_) {
        loop_.cancelTimer(joinTimer_);
        joinTimer_ = 0;
        broadcastCommand("getCurrentState", AmfValue::null());
        loop_.cancelTimer(joinWait_);
        // In an empty room nobody answers, so this wait connects us anyway. The first usable
        // answer cancels it and connects sooner.
        joinWait_ = loop_.setTimer(JoinWait, app::Repeating::No, [this] {
            joinWait_ = 0;
            onConnected();
        });
        firstSync_ = false;
        return;
    }
    // The records that other players write during the join wait are kept: one written then is
    // not written again while its object rests, and the players who wrote it may not have
    // answered the ask for the current state, being in their own wait when it came.
    if (!isConnected_ && joinWait_ == 0) {
        return;
    }
    // Handling an entry can remove objects and run callbacks, and those may call Disconnect. The
    // watch and rso_ are therefore tested again before each entry.
    const app::Liveness::Watch session = session_.watch();
    for (const net::SharedObjectChange& change : changes) {
        if (session.expired() || !rso_) {
            return;  // an entry's handling tore the room down
        }
        // One bad entry costs only itself.
        try {
            // Our own slot is only written, not read back: its objects are already here.
            if (change.name == playerGuid_) {
                continue;
            }
            if (change.code == "delete") {
                // Only known players are taken down; otherwise the score callback would get a
                // "_delete" row for someone it has not heard of.
                if (connectedPlayers_.contains(change.name) || newModelsByPlayer_.contains(change.name)) {
                    disconnectPlayer(change.name);
                }
                continue;
            }
            if (change.code != "success" && change.code != "change") {
                continue;
            }
            const AmfValue* value = rso_->get(change.name);
            if (!value || !value->isObject()) {
                continue;
            }
            const AmfObject& record = value->asObject();
            // The ownership checks further down go by the guid inside the record, so it has to
            // match the slot: a record of "B" found in slot "A" is skipped.
            if (NetValues::text(record, "playerGuid") != change.name) {
                spdlog::debug("slot {} holds another player's record: ignored", change.name);
                continue;
            }
            processSyncData(record);
        } catch (const std::exception& error) {
            spdlog::warn("room entry {} failed: {}", change.name, error.what());
        }
    }
}

void MyMultiPlayer::processSyncData(const AmfObject& record)
{
    const std::string sender = NetValues::text(record, "playerGuid");
    if (sender.empty() || sender == playerGuid_) {
        return;
    }
    // Stamped with our own clock, not with the record's time, so differing clocks between players
    // do not matter to playersUpdate. It has to come before the objects, because addNewModel
    // refuses a sender who is not listed here.
    connectedPlayers_[sender] = getTime();
    const AmfValue* list = record.get("objList");
    // A record without a list is still useful: it is the sign of life that playersUpdate writes,
    // and the time stamp above is all it has to bring.
    if (!list || !list->isArray()) {
        return;
    }
    for (const AmfValue& state : list->asArray().dense) {
        if (!state.isObject()) {
            continue;
        }
        // Caught per object, so one bad state does not keep the rest of the list from being
        // applied.
        try {
            syncObject(state.asObject(), record);
        } catch (const std::exception& error) {
            spdlog::warn("state record of {} failed: {}", NetValues::text(state.asObject(), "guid"), error.what());
        }
    }
}

void MyMultiPlayer::syncObject(const AmfObject& state, const AmfObject& record)
{
    const std::string sender = NetValues::text(record, "playerGuid");
    // Each state carries its owner's guid besides the one in the record around it. A player speaks
    // only for its own objects, so the two must agree.
    if (NetValues::text(state, "playerGuid") != sender) {
        spdlog::debug("state record names another sender: ignored");
        return;
    }
    const std::string guid = NetValues::text(state, "guid");
    if (guid.empty()) {
        return;
    }
    const GameObjectPtr object = host_.modelByGuid(guid);
    if (!object) {
        addNewModel(state, record);
        return;
    }
    NetworkObject* target = networked(object);
    if (!target) {
        return;
    }
    // An object with an owner hears only from that owner.
    const std::string owner = MultiplayerUtils::textOf(*target, "playerGuid");
    // An object without an owner passes this test for any sender; for its removal mayRemove sets
    // stricter terms.
    if (!owner.empty() && owner != sender) {
        spdlog::debug("record of {} from a player who does not own it: ignored", guid);
        return;
    }
    // Settled before any state is applied: a removal record ends here, whether or not it is
    // allowed.
    if (NetValues::flag(state, "isDeleted")) {
        if (mayRemove(*target, sender)) {
            target->netMembers().Remove();
        } else {
            spdlog::debug("removal of {} by a player who does not own it: ignored", guid);
        }
        return;
    }
    utils_.setObjForMultiPlayer(*target, state, false);
}

bool MyMultiPlayer::mayRemove(NetworkObject& object, const std::string& sender) const
{
    const std::string owner = MultiplayerUtils::textOf(object, "playerGuid");
    // An owner settles the question alone. Without one the object must be receiving, and
    // effectedByPlayerGuid must be empty or name the sender: if it holds "B", a removal sent by
    // "A" is refused.
    if (!owner.empty()) {
        return owner == sender;
    }
    const std::string authority = MultiplayerUtils::textOf(object, "effectedByPlayerGuid");
    return MultiplayerUtils::flagOf(object, "multiPlayerReceive") && (authority.empty() || authority == sender);
}

void MyMultiPlayer::addNewModel(const AmfObject& stateIn, const AmfObject& record)
{
    const std::string sender = NetValues::text(record, "playerGuid");
    if (!connectedPlayers_.contains(sender)) {
        spdlog::debug("skip adding new object because the player is not connected");
        return;
    }
    if (!NetValues::flag(stateIn, "multiPlayerSend")) {
        spdlog::debug("skip adding new object that its player does not send");
        return;
    }
    auto& copies = newModelsByPlayer_[sender];
    // Copies that no longer exist are swept first, so they do not use up the player's allowance.
    std::erase_if(copies, [](const std::weak_ptr<GameObject>& c) { return c.expired(); });
    if (copies.size() >= maxCopiesPerPlayer) {
        spdlog::debug("skip adding new object: player {} has {} copies already", sender, copies.size());
        return;
    }
    const std::string guid = NetValues::text(stateIn, "guid");
    const std::string originalGuid = NetValues::text(stateIn, "originalGuid");
    // The copy gets the sender's guid for the object, so later records find it through modelByGuid
    // and take the update path instead of spawning again.
    if (originalGuid.empty() || !host_.spawn(originalGuid, guid, sender)) {
        spdlog::debug("original guid not found: {}", originalGuid);
        return;
    }
    spdlog::debug("add new object with guid: {} , original guid: {}", guid, originalGuid);
    const GameObjectPtr copy = host_.modelByGuid(guid);
    NetworkObject* target = networked(copy);
    if (!target) {
        return;
    }
    js::ScriptObject& members = target->netMembers();
    // Changed below to suit this side, hence a copy; the received state stays as it came.
    AmfObject state = stateIn;
    // The flag is kept under a second name before it is cleared in the state. isInstance accepts
    // either name, so the copy still counts as a multiplayer instance in scripts.
    members.setProperty("originalMultiPlayerInstance", js::Value(NetValues::flag(state, "multiPlayerInstance")));
    state.set("multiPlayerInstance", AmfValue(false));
    // An object its player only sends is one that we only receive: send true and receive false
    // become send false and receive true. An object with both flags set keeps them and works in
    // both directions.
    const bool sendOnly = NetValues::flag(state, "multiPlayerSend") && !NetValues::flag(state, "multiPlayerReceive");
    if (sendOnly) {
        state.set("multiPlayerSend", AmfValue(false));
        state.set("multiPlayerReceive", AmfValue(true));
        state.set("playerName", AmfValue(boundedText(record, "playerName", MultiplayerUtils::maxTextLength)));
        // Set only where the object has such a member, so that copies of other types do not gain
        // one.
        if (members.hasMember("autoKeys")) {
            state.set("autoKeys", AmfValue(false));
        }
    }
    utils_.setObjForMultiPlayer(*target, state, true);
    if (sendOnly) {
        target->clearNetNames();
    }
    // Looked up again instead of using `copies`: the spawn and the state update in between could
    // have led to disconnectPlayer, which erases the sender's entry.
    newModelsByPlayer_[sender].push_back(copy);
}

void MyMultiPlayer::disconnectPlayer(const std::string& guid)
{
    // The score list has no separate call for leaving: a row whose message is "_delete" tells it
    // to drop this player.
    if (onScoreUpdate) {
        AmfObject row;
        row.set("fromPlayerGuid", AmfValue(guid));
        row.set("message", AmfValue("_delete"));
        onScoreUpdate(row);
    }
    // The list is moved out and its entry erased before any Remove runs, so a nested call finds
    // nothing left to do. `guid` is still needed afterwards, so callers must pass their own string
    // and not a reference to a key of this map.
    if (auto it = newModelsByPlayer_.find(guid); it != newModelsByPlayer_.end()) {
        const auto copies = std::move(it->second);
        newModelsByPlayer_.erase(it);
        for (const auto& weak : copies) {
            // The copies are held weakly, so some may be gone already, and one marked isDeleted
            // must not be removed twice.
            if (const GameObjectPtr copy = weak.lock()) {
                if (NetworkObject* target = networked(copy);
                    target && !MultiplayerUtils::flagOf(*target, "isDeleted")) {
                    target->netMembers().Remove();
                }
            }
        }
    }
    connectedPlayers_.erase(guid);
}

std::size_t MyMultiPlayer::copiesOf(const std::string& player) const
{
    auto it = newModelsByPlayer_.find(player);
    if (it == newModelsByPlayer_.end()) {
        return 0;
    }
    // Counts what is still alive and not marked deleted. The limit in addNewModel also counts
    // deleted copies that are still held somewhere, so the two numbers can differ.
    return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(), [](const auto& weak) {
        const GameObjectPtr copy = weak.lock();
        NetworkObject* target = networked(copy);
        return target && !MultiplayerUtils::flagOf(*target, "isDeleted");
    }));
}

// ---------------------------------------------------------------- commands and messages

AmfObject MyMultiPlayer::header() const
{
    AmfObject record;
    record.set("time", AmfValue(getTime()));
    record.set("playerName", AmfValue(playerName_));
    record.set("playerGuid", AmfValue(playerGuid_));
    return record;
}

void MyMultiPlayer::broadcastCommand(const std::string& name, AmfValue data)
{
    // Only the room is needed, not isConnected_: the ask for the current state goes out before we
    // count as connected, and the goodbye after we no longer do.
    if (!rso_) {
        return;
    }
    AmfObject command = header();
    command.set("commandName", AmfValue(name));
    command.set("data", std::move(data));
    rso_->send("processCommand", {AmfValue(std::move(command))});
}

void MyMultiPlayer::onBroadcast(const std::string& handler, const std::vector<AmfValue>& args)
{
    // A broadcast without arguments is read as null, which both handlers accept.
    const AmfValue argument = args.empty() ? AmfValue::null() : args.front();
    try {
        if (handler == "processCommand") {
            processCommand(argument);
        } else if (handler == "ReceiveMessage") {
            ReceiveMessage(argument);
        }
    } catch (const std::exception& error) {
        spdlog::warn("room broadcast {} failed: {}", handler, error.what());
    }
}

void MyMultiPlayer::processCommand(const AmfValue& value)
{
    if (!value.isObject()) {
        return;
    }
    const AmfObject& command = value.asObject();
    const std::string sender = NetValues::text(command, "playerGuid");
    // Room broadcasts also reach the one who sent them, so our own commands are dropped here.
    if (sender.empty() || sender == playerGuid_) {
        return;
    }
    const std::string name = NetValues::text(command, "commandName");
    if (name == "disconnect") {
        disconnectPlayer(sender);
    } else if (name == "getCurrentState") {
        // A player still joining stays silent, as its own state is not settled yet; the asker's
        // join wait covers the case where nobody answers.
        if (!isConnected_) {
            return;
        }
        AmfArray list;
        for (auto it = objList_.begin(); it != objList_.end();) {
            // Entries whose object is gone are swept along the way, hence the iterator loop: erase
            // returns the next entry, and only a kept one moves on by ++it.
            const GameObjectPtr object = it->second.lock();
            NetworkObject* target = networked(object);
            if (!target) {
                it = objList_.erase(it);
                continue;
            }
            // Every object that yields a record is included, dirty or not, unlike in onSend: the
            // asker has none of the earlier changes.
            if (auto record = utils_.getObjForMultiPlayer(*target, true)) {
                list.dense.push_back(AmfValue(std::move(*record)));
            }
            ++it;
        }
        // The state has its own header inside that of the command, because the receiver compares
        // the two player guids and reads the name for new copies from the inner one.
        AmfObject state = header();
        state.set("objList", AmfValue(std::move(list)));
        state.set("scores", getScores ? getScores() : AmfValue::null());
        // This goes to the whole room, not just to the asker; players who already took an answer
        // from us in their current join ignore it.
        broadcastCommand("setCurrentState", AmfValue(std::move(state)));
    } else if (name == "setCurrentState") {
        // Every player answers for its own objects: each one's first answer of this join
        // counts, also when the join wait or an earlier answer connected us first.
        const AmfValue* data = command.get("data");
        if (answeredBy_.contains(sender) || !data || !data->isObject() ||
            NetValues::text(data->asObject(), "playerGuid") != sender) {
            return;
        }
        answeredBy_.insert(sender);
        // The wait has done its job once somebody answers, and onConnected is called directly
        // below.
        loop_.cancelTimer(joinWait_);
        joinWait_ = 0;
        // The objects are put in place before onConnected, so onConnect blocks already find the
        // other player's copies.
        processSyncData(data->asObject());
        if (const AmfValue* scores = data->asObject().get("scores"); setScores && scores && scores->isArray()) {
            AmfArray rows;
            for (const AmfValue& row : scores->asArray().dense) {
                // Only accepted rows count towards the limit, since entries that are not objects
                // are skipped without being added.
                if (rows.dense.size() >= maxScoreRows) break;
                if (!row.isObject()) continue;
                AmfObject clean;
                for (const auto& [key, item] : row.asObject().members) {
                    // Rows are rebuilt from finite numbers and bounded texts; NaN, infinities,
                    // nested objects and other types are left out.
                    if (item.isNumber() && std::isfinite(item.asNumber()))
                        clean.set(key, item);
                    else if (item.isString())
                        clean.set(key, AmfValue(boundedText(row.asObject(), key, MultiplayerUtils::maxTextLength)));
                }
                rows.dense.push_back(AmfValue(std::move(clean)));
            }
            setScores(rows);
        }
        // Does nothing when we are connected already, as after the second player's answer.
        onConnected();
    }
}

void MyMultiPlayer::ReceiveMessage(const AmfValue& value)
{
    // Only the message's own fields, as texts of bounded length.
    AmfObject message;
    if (value.isObject()) {
        const AmfObject& in = value.asObject();
        message.set("subject", AmfValue(boundedText(in, "subject", maxMessageLength)));
        message.set("message", AmfValue(boundedText(in, "message", maxMessageLength)));
        const AmfValue* to = in.get("toPlayer");
        // A missing recipient stays null instead of turning into "", so a handler can tell a
        // message to everyone from one with a named recipient.
        message.set("toPlayer",
                    to && to->isString() ? AmfValue(boundedText(in, "toPlayer", maxMessageLength)) : AmfValue::null());
        message.set("fromPlayer", AmfValue(boundedText(in, "fromPlayer", MultiplayerUtils::maxTextLength)));
        message.set("fromPlayerGuid", AmfValue(boundedText(in, "fromPlayerGuid", MultiplayerUtils::maxTextLength)));
    }
    // The script block runs first and gets every message, including chat and scores. For a value
    // that is not an object it still runs, with null as its argument.
    if (onMessageReceive.isObject()) {
        js::Heap* heap = onMessageReceive.heap();
        const js::Value record =
            heap && value.isObject() ? NetValues::toScript(*heap, AmfValue(message)) : js::Value::null();
        runBlock(onMessageReceive, "onmessagereceive", &record);
    }
    if (!value.isObject()) {
        return;
    }
    // The two subjects with a leading underscore are also routed to the C++ callbacks; other
    // subjects reach only the script block.
    const std::string subject = NetValues::text(message, "subject");
    if (subject == "_chat") {
        if (onChatMessage) onChatMessage(message);
    } else if (subject == "_score") {
        if (onScoreUpdate) onScoreUpdate(message);
    }
}

void MyMultiPlayer::SendMessage(const std::string& subject, const std::string& message,
                                const std::optional<std::string>& toPlayer)
{
    // A message sent while offline is dropped without notice, not queued for later.
    if (!isConnected_ || !rso_) {
        return;
    }
    AmfObject record;
    record.set("subject", AmfValue(subject));
    record.set("message", AmfValue(message));
    record.set("toPlayer", toPlayer ? AmfValue(*toPlayer) : AmfValue::null());
    record.set("fromPlayer", AmfValue(playerName_));
    record.set("fromPlayerGuid", AmfValue(playerGuid_));
    rso_->send("ReceiveMessage", {AmfValue(std::move(record))});
}

void MyMultiPlayer::runBlock(const js::Value& block, const char* what, const js::Value* argument)
{
    // An unset handler is null, so callers need not test for one before calling.
    if (!block.isObject()) {
        return;
    }
    // Script errors stop here, so a failing onConnect block does not keep the next one from
    // running, nor a failing onDisconnect block the teardown.
    try {
        if (argument) {
            const js::Value args[] = {*argument};
            block.callMethod("init", args);
        } else {
            block.callMethod("init");
        }
    } catch (const std::exception& error) {
        spdlog::warn("{} block failed: {}", what, error.what());
    }
}

// ---------------------------------------------------------------- ticks

void MyMultiPlayer::onConnected()
{
    // The join wait and each player's first answer all lead here; without this test the ticks
    // would be started more than once.
    if (isConnected_) {
        return;
    }
    // These callbacks hold `this` without a session watch, so they depend on stopTimers being
    // called in Disconnect and in the destructor.
    sendTimer_ = loop_.setTimer(IntervalRate, app::Repeating::Yes, [this] { onSend(); });
    playersTimer_ = loop_.setTimer(PlayersUpdateIntervalRate, app::Repeating::Yes, [this] { playersUpdate(); });
    // The room directory is off: its tick writes nothing.
    roomsTimer_ = loop_.setTimer(RoomsUpdateIntervalRate, app::Repeating::Yes, [] {});
    connecting_ = false;
    // Set before the blocks run, so that an onConnect block can already send messages.
    isConnected_ = true;
    closeDialog();
    // A copy, because a block may add another handler or call Clean, which would invalidate a loop
    // over the member itself.
    const std::vector<js::Value> blocks = onConnectEvents_;
    for (const js::Value& block : blocks) {
        runBlock(block, "onconnect");
    }
}

void MyMultiPlayer::onSend()
{
    if (!isConnected_ || !rso_) {
        return;
    }
    AmfArray list;
    // Removals queued since the last tick go out first in this write. The clear afterwards puts
    // the moved-from vector into a known state for new ones.
    list.dense = std::move(removedRecords_);
    removedRecords_.clear();
    for (auto it = objList_.begin(); it != objList_.end();) {
        const GameObjectPtr object = it->second.lock();
        NetworkObject* target = networked(object);
        if (!target) {
            it = objList_.erase(it);
            continue;
        }
        auto record = utils_.getObjForMultiPlayer(*target, false);
        // isDirty is read after the record is built, so what that call does to the flag counts;
        // keep this order.
        if (record && MultiplayerUtils::flagOf(*target, "isDirty")) {
            list.dense.push_back(AmfValue(std::move(*record)));
        }
        ++it;
    }
    // With nothing to report the slot is left alone, and playersUpdate takes care of the sign of
    // life.
    if (list.dense.empty()) {
        return;
    }
    AmfObject write = header();
    write.set("objList", AmfValue(std::move(list)));
    // The write replaces the whole slot, so it holds only this tick's objects. That is why a
    // player who joins later has to ask for the full state.
    rso_->setProperty(playerGuid_, AmfValue(std::move(write)));
    lastSendTime_ = getTime();
}

void MyMultiPlayer::playersUpdate()
{
    if (!isConnected_) {
        return;
    }
    const double now = getTime();
    std::vector<std::string> silent;
    for (const auto& [guid, time] : connectedPlayers_) {
        // Silent players are gathered first, since disconnectPlayer erases from the map being
        // walked. The limit is inclusive: someone last heard at 1000 goes at the first tick where
        // the time is 1000 + DisconnectTimeout or later.
        if (now - time >= DisconnectTimeout) silent.push_back(guid);
    }
    for (const std::string& guid : silent) {
        disconnectPlayer(guid);
    }
    // An object write within the last interval has already shown the others that we are here, so
    // an extra one is not needed.
    if (lastSendTime_ && now - *lastSendTime_ < PlayersUpdateIntervalRate) {
        return;
    }
    if (rso_) {
        // Just the header: its new time changes the slot, and the receivers renew their stamp
        // without touching any object. lastSendTime_ is left as it is, as it stands for object
        // writes.
        rso_->setProperty(playerGuid_, AmfValue(header()));
    }
}

// ---------------------------------------------------------------- send registration

void MyMultiPlayer::addObject(const std::string& guid, const GameObjectPtr& object)
{
    NetworkObject* target = networked(object);
    if (!target || guid.empty()) {
        return;
    }
    const std::string owner = MultiplayerUtils::textOf(*target, "playerGuid");
    // Another player's object is not ours to send, so it is not registered.
    if (!owner.empty() && owner != playerGuid_) {
        return;
    }
    // Registering a guid again replaces its entry. The entry is weak: it does not keep the object
    // alive, and the send loop drops it once the object is gone.
    objList_[guid] = object;
    if (owner.empty()) {
        js::ScriptObject& members = target->netMembers();
        // An object without an owner gets one here: originalPlayerGuid comes first, then our own
        // guid if it is a multiplayer instance. Otherwise it stays without an owner, and other
        // players may update it too.
        const std::string original = MultiplayerUtils::textOf(*target, "originalPlayerGuid");
        if (!original.empty()) {
            members.setProperty("playerGuid", js::Value(original));
        } else if (MultiplayerUtils::flagOf(*target, "multiPlayerInstance")) {
            members.setProperty("playerGuid", js::Value(playerGuid_));
        }
    }
}

void MyMultiPlayer::removeObject(const std::string& guid, const GameObject* object)
{
    // Only the entry that holds this object: a copy may share the guid of an object sent here.
    auto it = objList_.find(guid);
    // Passing no object removes whatever is stored under the guid.
    if (it != objList_.end() && (!object || it->second.lock().get() == object)) {
        objList_.erase(it);
    }
}

void MyMultiPlayer::objectRemoved(NetworkObject& object)
{
    const std::string guid = MultiplayerUtils::textOf(object, "guid");
    auto it = objList_.find(guid);
    // Compares identity, not just the guid, so removing a copy does not unregister the object that
    // is sent under the same guid.
    if (it == objList_.end() || it->second.lock().get() != dynamic_cast<GameObject*>(&object)) {
        return;
    }
    if (isConnected_) {
        // The last record has to be built now, since the object may be gone by the next tick;
        // onSend delivers it from the queue. Offline there is nobody to tell, so only the entry
        // goes.
        if (auto record = utils_.getObjForMultiPlayer(object, true)) {
            removedRecords_.push_back(AmfValue(std::move(*record)));
        }
    }
    objList_.erase(it);
}

// ---------------------------------------------------------------- script surface

namespace {

std::string textOrEmpty(const js::Value& record, const char* key)
{
    // Before any message is set the record is null, and scripts then read "" instead of getting an
    // error.
    if (!record.isObject()) return {};
    const js::Value v = record.get(key);
    // A missing field would otherwise turn into the text "undefined" or "null".
    return v.isNullish() ? std::string() : v.toString();
}

bool isInstance(const js::Value& x, int depth)
{
    // The depth limit ends the climb if parents form a cycle: the object itself is depth 0, so it
    // and up to 64 ancestors are looked at.
    if (!x.isObject() || depth > 64) return false;
    // The second name is the one addNewModel sets on copies, whose own flag it has cleared.
    if (x.get("multiPlayerInstance").toBoolean() || x.get("originalMultiPlayerInstance").toBoolean()) return true;
    if (!x.has("parent")) return false;
    return isInstance(x.get("parent"), depth + 1);
}

}  // namespace

const js::ClassTable& MyMultiPlayer::table()
{
    using M = MyMultiPlayer;
    using Args = js::CallArgs;
    // Built on the first call and shared by all instances, so the functions in it take the
    // instance as a parameter instead of capturing one.
    static const js::ClassTable t = [] {
        js::ClassBuilder<M> b("MyMultiPlayer");
        b.readOnly("playerGuid", [](M& m) { return m.playerGuid_; })
            .readOnly("playerName", [](M& m) { return m.playerName_; })
            .property(
                "isConnected", [](M& m) { return m.isConnected_; }, [](M& m, bool v) { m.isConnected_ = v; })
            .readOnly("AppName", [](M&) { return std::string(AppName); })
            .readOnly("DefaultRoomName", [](M&) { return std::string(DefaultRoomName); })
            .readOnly("IntervalRate", [](M&) { return IntervalRate; })
            .readOnly("PlayersUpdateIntervalRate", [](M&) { return PlayersUpdateIntervalRate; })
            .readOnly("DisconnectTimeout", [](M&) { return DisconnectTimeout; })
            .readOnly("RoomsUpdateIntervalRate", [](M&) { return RoomsUpdateIntervalRate; })
            .readOnly("enableRooms", [](M&) { return enableRooms; })
            .method("Connect",
                    [](M& m, const Args& a) {
                        // Left-out arguments get defaults: no address means "", which lets Connect
                        // choose the server, then true and 16, two values that Connect accepts but
                        // does not use.
                        return m.Connect(a[0].isNullish() ? std::string() : a[0].toString(),
                                         a[1].isUndefined() || a[1].toBoolean(),
                                         a[2].isUndefined() ? 16 : a[2].toNumber());
                    })
            .method("Disconnect", [](M& m) { return m.Disconnect(); })
            .method("Clean", [](M& m) { m.Clean(); })
            .method("SetServerIp",
                    [](M& m, const Args& a) { m.SetServerIp(a[0].isNullish() ? std::string() : a[0].toString()); })
            .method("addOnConnectEvent", [](M& m, const Args& a) { m.addOnConnectEvent(a[0]); })
            .field("onDisconnect", &M::onDisconnect)
            .field("onMessageReceive", &M::onMessageReceive)
            .field("lastMessage", &M::lastMessage)
            .readOnly("subject", [](M& m) { return textOrEmpty(m.lastMessage, "subject"); })
            .readOnly("message", [](M& m) { return textOrEmpty(m.lastMessage, "message"); })
            .readOnly("fromPlayer", [](M& m) { return textOrEmpty(m.lastMessage, "fromPlayer"); })
            .readOnly("toPlayer", [](M& m) { return textOrEmpty(m.lastMessage, "toPlayer"); })
            .method("SendMessage",
                    [](M& m, const Args& a) {
                        // A missing text is sent as "", while a missing recipient stays empty and
                        // travels as null.
                        m.SendMessage(a[0].toString(), a[1].isNullish() ? std::string() : a[1].toString(),
                                      a[2].isNullish() ? std::nullopt : std::optional<std::string>(a[2].toString()));
                    })
            .method("setPlayerScore", [](M& m, const Args& a) { m.setPlayerScore(a[0].toString()); })
            .method("isMyPlayer",
                    [](M& m, const Args& a) {
                        // The type is tested before the comparison, so a guid that is a number or
                        // null does not match by way of its text form.
                        return a[0].isObject() && a[0].has("playerGuid") && a[0].get("playerGuid").isString() &&
                               a[0].get("playerGuid").toString() == m.playerGuid_;
                    })
            // A copy that belongs to another player: it carries a player guid that is not ours.
            .method("isOtherPlayer",
                    [](M& m, const Args& a) {
                        if (!a[0].isObject() || !a[0].has("playerGuid") || !a[0].get("playerGuid").isString()) {
                            return false;
                        }
                        const std::string guid = a[0].get("playerGuid").toString();
                        // An object with an empty guid belongs to nobody, so it is not another
                        // player's.
                        return !guid.empty() && guid != m.playerGuid_;
                    })
            .method("isMultiplayerInstance", [](M&, const Args& a) { return isInstance(a[0], 0); })
            .method("getTime", [](M& m) { return m.getTime(); })
            .method("GetCurRoomList",
                    [](M&, const Args& a) {
                        // The list is fixed: a new array on each call, holding the default room
                        // and nothing from the server.
                        js::Value list = a.heap().makeArray();
                        list.set(0u, js::Value(DefaultRoomName));
                        return list;
                    })
            .method("processCommand", [](M& m, const Args& a) { m.processCommand(NetValues::fromScript(a[0])); })
            .method("ReceiveMessage", [](M& m, const Args& a) { m.ReceiveMessage(NetValues::fromScript(a[0])); })
            .method("onBWCheck", [](M&, const Args&) { return 0; })
            .method("onBWDone", [](M&, const Args& a) { spdlog::debug("bandwidth = {} Kbps.", a[0].toString()); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
