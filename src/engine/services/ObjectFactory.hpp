#pragma once

#include <string>

#include "engine/GameObject.hpp"

namespace torvane {

// Makes the game objects that the engine's factories return, by factory name ("cube",
// "model", "pointlight", "directionallight", "fog" ...). Null for a name it does not make.
class ObjectFactory {
public:
    virtual ~ObjectFactory() = default;
    virtual GameObjectPtr make(const std::string& factoryName) = 0;
};

}  // namespace torvane
