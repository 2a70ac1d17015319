#pragma once

#include <string>

#include "engine/GameObject.hpp"

namespace torvane {

// One overlay layer's registry of 2D objects, by id and by lower-cased name.
class OverlayRegistry {
public:
    virtual ~OverlayRegistry() = default;
    virtual void add(int id, const GameObjectPtr& object, const std::string& name, GameObject* parent) = 0;
    // Drops the id and name entries, each only when it holds `object`.
    virtual void remove(int id, const std::string& name, const GameObject& object) = 0;
    virtual GameObjectPtr get(int id) const = 0;
    virtual GameObjectPtr getByName(const std::string& name) const = 0;  // any case
};

}  // namespace torvane
