#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/GameObject.hpp"
#include "engine/services/MultiplayerService.hpp"
#include "online/MultiplayerHost.hpp"
#include "online/MultiplayerUtils.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "platform/net/RtmpMessage.hpp"

namespace torvane {

class TorvaneEngine;

namespace net {
class RtmpConnection;
class SharedObject;
struct RtmpStatus;
struct SharedObjectChange;
}  // namespace net

// The engine's one multiplayer object: the connection to the RTMP server, the room joined as
// one remote shared object, the state of the local networked objects written into this
// player's slot, the other players' slots applied to local objects and copies, commands and
// free-form messages.
//
// Everything that arrives from the room is outside input: a slot counts only when its record
// names the slot's own player, a removal only for the sender's own objects, copies only for
// networked objects and up to a bound per player, and texts are bounded.
class MyMultiPlayer final : public MultiplayerService, public js::ScriptObject {
public:
    static constexpr const char* AppName = "torvane";
    static constexpr const char* DefaultRoomName = "room1";
    static constexpr double IntervalRate = 50;
    static constexpr double PlayersUpdateIntervalRate = 1000;
    static constexpr double DisconnectTimeout = 10000;
    static constexpr double RoomsUpdateIntervalRate = 10000;
    static constexpr double JoinWait = 1000;
    // A join that gets no first synchronisation within this fails (the server ignores rooms).
    static constexpr double DefaultJoinTimeout = 15000;
    static constexpr bool enableRooms = false;
    static constexpr std::size_t maxCopiesPerPlayer = 256;
    static constexpr std::size_t maxMessageLength = 1024;
    static constexpr std::size_t maxScoreRows = 64;

    // `defaultServer`: host name used when neither the game nor the host names a server.
    MyMultiPlayer(app::EventLoop& loop, MultiplayerHost& host, std::string defaultServer = {});
    MyMultiPlayer(app::EventLoop& loop, std::unique_ptr<MultiplayerHost> host, std::string defaultServer = {});
    ~MyMultiPlayer() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }
    // The engine's multiplayer object, if it has one of this kind.
    static MyMultiPlayer* of(const TorvaneEngine* engine);
    // The rules of network state for objects of `engine`, with its own player's identity.
    static const MultiplayerUtils& utilsOf(const TorvaneEngine* engine);

    // ---- MultiplayerService
    void disconnect() override { Disconnect(); }
    void clean() override { Clean(); }
    void attach(TorvaneEngine& engine) override { host_.attach(engine); }
    js::ScriptObject* scriptObject() override { return this; }

    bool Connect(const std::string& ip, bool autoRooms = true, double maxConnections = 16);
    bool Disconnect();
    void Clean();
    void SetServerIp(const std::string& address) { configuredServer_ = address; }
    // The join time-out setting, in ms; it holds from the next join.
    void setJoinTimeout(double ms) { joinTimeout_ = ms; }
    double joinTimeout() const { return joinTimeout_; }
    // The send queue's cap, in bytes; it holds from the next Connect.
    void setSendQueueLimit(std::size_t bytes) { connectionLimits_.maxSendQueueBytes = bytes; }
    void addOnConnectEvent(const js::Value& block) { onConnectEvents_.push_back(block); }
    void SendMessage(const std::string& subject, const std::string& message,
                     const std::optional<std::string>& toPlayer = std::nullopt);
    void setPlayerScore(const std::string& value) { SendMessage("_score", value); }
    double getTime() const;

    // Send registration: refused for an object another player owns.
    void addObject(const std::string& guid, const GameObjectPtr& object);
    void removeObject(const std::string& guid, const GameObject* object = nullptr);
    // A registered object was removed: its last record goes out at the next send tick, even
    // when it was at rest and is released before then.
    void objectRemoved(NetworkObject& object);

    // ---- entry points of the room
    void processCommand(const codec::AmfValue& command);
    void ReceiveMessage(const codec::AmfValue& message);

    const std::string& playerGuid() const { return playerGuid_; }
    const std::string& playerName() const { return playerName_; }
    bool isConnected() const { return isConnected_; }
    bool connecting() const { return connecting_; }
    // The room's first synchronisation has come (the join wait runs or is over).
    bool synced() const { return !firstSync_; }
    net::RtmpConnection* connection() const { return connection_.get(); }
    const std::string& roomKey() const { return roomKey_; }
    const MultiplayerUtils& utils() const { return utils_; }
    const std::map<std::string, double>& connectedPlayers() const { return connectedPlayers_; }
    std::size_t copiesOf(const std::string& player) const;
    std::size_t registeredCount() const { return objList_.size(); }

    // Blocks of the generated code, each with an `init`.
    js::Value onDisconnect;
    js::Value onMessageReceive;
    js::Value lastMessage;

    // Panel hooks: chat lines, score updates, and the score rows of the current state.
    std::function<void(const codec::AmfObject&)> onChatMessage;
    std::function<void(const codec::AmfObject&)> onScoreUpdate;
    std::function<codec::AmfValue()> getScores;
    std::function<void(const codec::AmfArray&)> setScores;

private:
    void onStatus(const net::RtmpStatus& status);
    void join(const app::Liveness::Watch& session, const std::string& userName);
    void onSync(const std::vector<net::SharedObjectChange>& changes);
    void onBroadcast(const std::string& handler, const std::vector<codec::AmfValue>& args);
    void processSyncData(const codec::AmfObject& record);
    void syncObject(const codec::AmfObject& state, const codec::AmfObject& record);
    void addNewModel(const codec::AmfObject& state, const codec::AmfObject& record);
    bool mayRemove(NetworkObject& object, const std::string& sender) const;
    void onConnected();
    void onSend();
    void playersUpdate();
    void disconnectPlayer(const std::string& guid);
    void broadcastCommand(const std::string& name, codec::AmfValue data);
    codec::AmfObject header() const;
    void stopTimers();
    void closeDialog();
    void runBlock(const js::Value& block, const char* what, const js::Value* argument = nullptr);

    std::unique_ptr<MultiplayerHost> ownedHost_;
    app::EventLoop& loop_;
    MultiplayerHost& host_;
    MultiplayerUtils utils_;
    std::string defaultServer_;
    double epochOffset_ = 0;  // wall-clock ms at the loop clock's zero

    std::string playerGuid_;
    std::string playerName_;
    bool isConnected_ = false;
    bool connecting_ = false;
    bool firstSync_ = true;
    // Players whose current-state answer this join took: one answer each, also a late one.
    std::set<std::string> answeredBy_;
    double joinTimeout_ = DefaultJoinTimeout;
    net::RtmpLimits connectionLimits_;
    app::Liveness session_;  // renewed at every Connect and Disconnect

    std::string configuredServer_;
    std::string serverInUse_;
    bool privateServer_ = true;
    std::string roomName_;
    std::string roomKey_;

    // Held shared so that teardown from inside one of their own handlers stays safe.
    std::shared_ptr<net::RtmpConnection> connection_;
    std::shared_ptr<net::SharedObject> rso_;
    std::shared_ptr<void> dialog_;

    std::map<std::string, std::weak_ptr<GameObject>> objList_;
    std::vector<codec::AmfValue> removedRecords_;
    std::map<std::string, double> connectedPlayers_;
    std::map<std::string, std::vector<std::weak_ptr<GameObject>>> newModelsByPlayer_;
    std::optional<double> lastSendTime_;
    std::vector<js::Value> onConnectEvents_;

    app::TimerId sendTimer_ = 0;
    app::TimerId playersTimer_ = 0;
    app::TimerId roomsTimer_ = 0;
    app::TimerId joinWait_ = 0;
    app::TimerId joinTimer_ = 0;
};

}  // namespace torvane
