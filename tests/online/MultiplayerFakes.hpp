/*
 * Gives multiplayer tests an engine side that works in memory: a player asks it for a name, for
 * objects by guid and for copies of project nodes, and tests steer it through plain fields. Copies
 * and the player's own cubes share one map, so a lookup finds either. Alerts are stored and spawns
 * counted for the test to read.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects3d/MyCube.hpp"
#include "online/MultiplayerHost.hpp"

namespace torvane::testing {

// The engine around one player: its own objects by guid and the game's spawn table, which
// makes cubes. Joins on the road without a dialog, under `nickName`.
class FakeMultiplayerHost final : public MultiplayerHost {
public:
    struct Node {
        bool send = true;
        bool receive = false;
        bool instance = false;
    };

    std::string projectGuid() const override { return project; }
    bool running() const override { return true; }
    std::shared_ptr<void> showLoginDialog(bool isPrivateServer, std::function<void(const std::string&)> onJoin,
                                          std::function<void()> onCancel) override
    {
        // Exactly one of the two callbacks runs, and it runs before this returns, so the caller
        // must be ready to join or cancel inside its own call.
        privateServerSeen = isPrivateServer;
        if (cancelJoin) {
            onCancel();
        } else {
            onJoin(nickName);
        }
        return nullptr;
    }
    void showAlert(const std::string& title, const std::string& text) override { alerts.push_back(title + "|" + text); }
    GameObjectPtr modelByGuid(const std::string& guid) const override
    {
        auto it = objects.find(guid);
        // A deleted object stays in the map but is hidden here; tests that need its isDeleted flag
        // read the map directly.
        if (it == objects.end() || it->second->isDeleted) return nullptr;
        return it->second;
    }
    bool spawn(const std::string& originalGuid, const std::string& guid, const std::string& playerGuid) override
    {
        auto node = nodes.find(originalGuid);
        // The table starts empty, so a test has to add a node before a copy of it can be made.
        if (node == nodes.end()) return false;
        auto cube = std::make_shared<MyCube>();
        cube->setGuid(guid);
        cube->originalGuid = originalGuid;
        cube->playerGuidOwn = playerGuid;
        cube->multiPlayerReceive = node->second.receive;
        cube->multiPlayerInstance = node->second.instance;
        // Tests expect an empty name on a copy whose sender has none, so this name must have been
        // replaced by then.
        cube->setName("cube " + guid);
        objects[guid] = cube;
        ++spawns;
        return true;
    }

    // A local networked cube made from the project node `originalGuid`.
    std::shared_ptr<MyCube> own(const std::string& guid, const std::string& originalGuid)
    {
        auto cube = std::make_shared<MyCube>();
        cube->setGuid(guid);
        cube->originalGuid = originalGuid;
        // Under a playing engine this also registers the cube for sending; without one the test
        // calls addObject itself.
        cube->setMultiPlayerSend(true);
        objects[guid] = cube;
        return cube;
    }

    std::string project = "5E1F0C2A-0000-4000-8000-00000000CAFE";
    std::string nickName = "player";
    bool cancelJoin = false;
    bool privateServerSeen = false;
    int spawns = 0;
    std::vector<std::string> alerts;
    std::map<std::string, Node> nodes;
    std::map<std::string, std::shared_ptr<MyMesh>> objects;
};

}  // namespace torvane::testing
