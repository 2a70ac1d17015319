/*
 * Indexes the same shared objects by id, name and guid, and drops them from the per-level lists on
 * request. Additions leave a taken key to its holder, and removals compare object addresses, so an
 * object that never got a key cannot evict the one that did. The maps share ownership, so an
 * object lives at least as long as one of them holds it.
 */
#include "engine/ObjectRegistry.hpp"

namespace torvane {
namespace {

template <class Map, class Key>
void eraseIfHolds(Map& map, const Key& key, const GameObject& object)
{
    auto it = map.find(key);
    if (it != map.end() && it->second.get() == &object) {
        map.erase(it);
    }
}

template <class Map, class Key>
GameObjectPtr lookUp(const Map& map, const Key& key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

void ObjectRegistry::registerObject(int id, const GameObjectPtr& object)
{
    // Each key is tried on its own: a second object named "box" with a free id is found by id,
    // while the name still leads to the first.
    objectList_.try_emplace(id, object);
    if (const std::string name = object->name(); !name.empty()) {
        objectListByName_.try_emplace(name, object);
    }
    if (const std::string guid = object->guid(); !guid.empty()) {
        objectListByGuid_.try_emplace(guid, object);
    }
}

void ObjectRegistry::unregister(int id, const GameObject& object)
{
    // Name and guid are read from the object now, so they must still be the ones it was entered
    // under; otherwise the old entries stay.
    eraseIfHolds(objectListByName_, object.name(), object);
    eraseIfHolds(objectListByGuid_, object.guid(), object);
    eraseIfHolds(objectList_, id, object);
    if (const auto level = object.level()) {
        if (LevelMap* map = levels_.find(*level)) {
            const GameObjectPtr* held = map->find(id);
            if (held && held->get() == &object) {
                // Only the object's entry goes; a level left without objects stays in `levels_`.
                map->erase(id);
            }
        }
    }
}

void ObjectRegistry::renamed(const GameObjectPtr& object, const std::string& oldName, const std::string& newName)
{
    // The freed name is not passed to another object that already bears it, and if the new name is
    // taken this object ends up with no name entry.
    eraseIfHolds(objectListByName_, oldName, *object);
    if (!newName.empty()) {
        objectListByName_.try_emplace(newName, object);
    }
}

GameObjectPtr ObjectRegistry::byId(int id) const { return lookUp(objectList_, id); }
GameObjectPtr ObjectRegistry::byName(const std::string& name) const { return lookUp(objectListByName_, name); }
GameObjectPtr ObjectRegistry::byGuid(const std::string& guid) const { return lookUp(objectListByGuid_, guid); }

std::vector<GameObjectPtr> ObjectRegistry::objects() const
{
    std::vector<GameObjectPtr> out;
    out.reserve(objectList_.size());
    for (const auto& entry : objectList_) {
        out.push_back(entry.second);
    }
    return out;
}

void ObjectRegistry::clear()
{
    objectList_.clear();
    objectListByName_.clear();
    objectListByGuid_.clear();
    currentLevel_.reset();
    levels_.clear();
}

}  // namespace torvane
