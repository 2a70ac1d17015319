#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/GameObject.hpp"
#include "engine/ObjectChildType.hpp"

namespace torvane {

class IntelliSenseUtils;

// One live prototype per object command, made once at start-up: the translator asks it whether
// a command makes an object and whether a name is one of that object's members. The prototypes
// never enter a scene or a registry, and `Clean` keeps them.
class ObjectTypes {
public:
    // The engine's factory by its script name; null for a name it has no factory for.
    using Factory = std::function<GameObjectPtr(const std::string& name)>;

    // Every schema command of category "Models" or "2D Models", in schema order, whose
    // lower-cased name the factory makes.
    void InitObjectTypes(IntelliSenseUtils& schema, const Factory& factory);

    // False for none; strict: a prototype's name; not strict: also "sin" and "cos".
    bool IsEngineCommand(std::optional<std::string_view> name, bool strict = true) const;
    GameObjectPtr prototype(std::string_view name) const;
    const std::map<std::string, GameObjectPtr, std::less<>>& objectTypes() const { return objectTypes_; }

    // Lower-cased element names, none for a null node or a node without an element parent.
    static std::optional<std::string> GetParentCmd(pugi::xml_node node);
    static std::optional<std::string> GetCmdName(pugi::xml_node node);
    // Scene for a top-level node (or one under the root `plintor`), child under an object
    // command, hidden otherwise and for a null node.
    ObjectChildType GetObjectChildType(pugi::xml_node node) const;

private:
    std::map<std::string, GameObjectPtr, std::less<>> objectTypes_;
};

}  // namespace torvane
