#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.hpp"

namespace torvane {

// `lightList`, `lightListByName`, `fogList`, `fogListByName`: the last registration under a
// key wins. Every light and fog ever registered is also kept in order, so that `Clean`
// releases those a later registration under the same key replaced.
class LightRegistry {
public:
    void addLight(const std::string& name, int id, const GameObjectPtr& light);
    void addFog(const std::string& name, int id, const GameObjectPtr& fog);

    GameObjectPtr lightById(int id) const;
    GameObjectPtr lightByName(const std::string& name) const;
    GameObjectPtr fogById(int id) const;
    GameObjectPtr fogByName(const std::string& name) const;
    bool hasLightId(int id) const { return lightList_.contains(id); }
    // `lightList`: the lights registered under a node id.
    const std::map<int, GameObjectPtr>& lightsById() const { return lightList_; }
    // The registered lights (by name), for the run completion's `Init`.
    std::vector<GameObjectPtr> namedLights() const;

    const std::vector<GameObjectPtr>& everyLight() const { return everyLight_; }
    const std::vector<GameObjectPtr>& everyFog() const { return everyFog_; }
    void clear();

private:
    std::map<int, GameObjectPtr> lightList_;
    std::map<std::string, GameObjectPtr> lightListByName_;
    std::map<int, GameObjectPtr> fogList_;
    std::map<std::string, GameObjectPtr> fogListByName_;
    std::vector<GameObjectPtr> everyLight_;
    std::vector<GameObjectPtr> everyFog_;
};

}  // namespace torvane
