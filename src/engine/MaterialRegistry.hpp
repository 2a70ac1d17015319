#pragma once

#include <map>
#include <string>

#include "engine/GameObject.hpp"

namespace torvane {

class ObjectFactory;
class ProjectScript;

// `materialList` by node id and `materialListByName`, which the material records write
// themselves. Records outlive a clean that keeps the caches.
class MaterialRegistry {
public:
    // The record under the node id, reset, or a new one made from the node's attributes.
    GameObjectPtr add(int id, ObjectFactory* factory, const ProjectScript* xmlScript);
    GameObjectPtr byId(int id) const;
    GameObjectPtr byName(const std::string& name) const;
    std::map<std::string, GameObjectPtr>& listByName() { return materialListByName_; }
    const std::map<int, GameObjectPtr>& list() const { return materialList_; }
    void clear();

private:
    std::map<int, GameObjectPtr> materialList_;
    std::map<std::string, GameObjectPtr> materialListByName_;
};

}  // namespace torvane
