#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/GameObject.hpp"
#include "engine/OrderedMap.hpp"

namespace torvane {

// The 3D object registries (`objectList`, `objectListByName`, `objectListByGuid`) and the
// per-level lists of objects without a parent object. The first registration under a key wins,
// and an entry is dropped only by the object it holds.
class ObjectRegistry {
public:
    using LevelMap = OrderedMap<int, GameObjectPtr>;

    // Registers under the id, the non-empty name and the non-empty guid where each is free.
    void registerObject(int id, const GameObjectPtr& object);
    // Drops each of the object's entries that holds this very object.
    void unregister(int id, const GameObject& object);
    void renamed(const GameObjectPtr& object, const std::string& oldName, const std::string& newName);

    GameObjectPtr byId(int id) const;
    GameObjectPtr byName(const std::string& name) const;
    GameObjectPtr byGuid(const std::string& guid) const;
    bool hasId(int id) const { return objectList_.contains(id); }
    bool hasGuid(const std::string& guid) const { return objectListByGuid_.contains(guid); }
    std::size_t size() const { return objectList_.size(); }
    // A copy, in id order, for walks whose callbacks may change the registry.
    std::vector<GameObjectPtr> objects() const;

    OrderedMap<std::string, LevelMap>& levels() { return levels_; }
    const OrderedMap<std::string, LevelMap>& levels() const { return levels_; }
    const std::optional<std::string>& currentLevel() const { return currentLevel_; }
    void setCurrentLevel(std::optional<std::string> level) { currentLevel_ = std::move(level); }

    void clear();

private:
    std::map<int, GameObjectPtr> objectList_;
    std::map<std::string, GameObjectPtr> objectListByName_;
    std::map<std::string, GameObjectPtr> objectListByGuid_;
    OrderedMap<std::string, LevelMap> levels_;
    std::optional<std::string> currentLevel_;
};

}  // namespace torvane
