#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/services/ObjectFactory.hpp"

namespace torvane {

// The engine's factory table: each subsystem adds the makers of its own objects under their
// factory names, so the engine's `factory(name)` reaches objects it knows nothing of.
class FactoryTable : public ObjectFactory {
public:
    using Maker = std::function<GameObjectPtr()>;

    // A later maker under the same name replaces the earlier one.
    void add(const std::string& factoryName, Maker maker);
    bool has(const std::string& factoryName) const { return makers_.contains(factoryName); }

    GameObjectPtr make(const std::string& factoryName) override;

private:
    std::map<std::string, Maker> makers_;
};

}  // namespace torvane
