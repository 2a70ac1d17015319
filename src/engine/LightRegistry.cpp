/*
 * Files lights and fogs under a name and, where there is one, a node id, and answers lookups from
 * those maps with null for an unknown key. Both add methods also note the object in a list that
 * holds it once, and clearing empties maps and lists together.
 */
#include "engine/LightRegistry.hpp"

#include <algorithm>

namespace torvane {
namespace {

template <class Map, class Key>
GameObjectPtr lookUp(const Map& map, const Key& key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

void remember(std::vector<GameObjectPtr>& every, const GameObjectPtr& object)
{
    // The same object registered under two names is listed once, at its first place.
    if (std::find(every.begin(), every.end(), object) == every.end()) {
        every.push_back(object);
    }
}

}  // namespace

void LightRegistry::addLight(const std::string& name, int id, const GameObjectPtr& light)
{
    lightListByName_[name] = light;
    // An id of -1 means no node id, so such a light is found by name only.
    if (id != -1) {
        lightList_[id] = light;
    }
    remember(everyLight_, light);
}

void LightRegistry::addFog(const std::string& name, int id, const GameObjectPtr& fog)
{
    fogListByName_[name] = fog;
    if (id != -1) {
        fogList_[id] = fog;
    }
    remember(everyFog_, fog);
}

GameObjectPtr LightRegistry::lightById(int id) const { return lookUp(lightList_, id); }
GameObjectPtr LightRegistry::lightByName(const std::string& name) const { return lookUp(lightListByName_, name); }
GameObjectPtr LightRegistry::fogById(int id) const { return lookUp(fogList_, id); }
GameObjectPtr LightRegistry::fogByName(const std::string& name) const { return lookUp(fogListByName_, name); }

// Follows the map, so the order is by name, and a light registered under two names appears twice.
std::vector<GameObjectPtr> LightRegistry::namedLights() const
{
    std::vector<GameObjectPtr> out;
    for (const auto& entry : lightListByName_) {
        out.push_back(entry.second);
    }
    return out;
}

void LightRegistry::clear()
{
    lightList_.clear();
    lightListByName_.clear();
    fogList_.clear();
    fogListByName_.clear();
    everyLight_.clear();
    everyFog_.clear();
}

}  // namespace torvane
