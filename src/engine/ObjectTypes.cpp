/*
 * Builds a table of prototype objects from the schema's object commands, then answers from it
 * whether a name is an object command and where a project node's object belongs. InitObjectTypes
 * has to run first, since with an empty table no parent counts as an object command. Keys are
 * lower-cased, and the node helpers lower-case element names to match them.
 */
#include "engine/ObjectTypes.hpp"

#include "engine/IntelliSenseUtils.hpp"

namespace torvane {

void ObjectTypes::InitObjectTypes(IntelliSenseUtils& schema, const Factory& factory)
{
    objectTypes_.clear();
    for (pugi::xml_node command : schema.GetCommandList()) {
        if (!IntelliSenseUtils::IsObjectCommand(command)) {
            continue;
        }
        std::string name = IntelliSenseUtils::ToLower(command.attribute("name").value());
        // Names that differ only in case share one key; the first wins and the factory is not
        // called for the later ones.
        if (objectTypes_.contains(name)) {
            continue;
        }
        if (GameObjectPtr object = factory ? factory(name) : nullptr) {
            objectTypes_.emplace(std::move(name), std::move(object));
        }
    }
}

bool ObjectTypes::IsEngineCommand(std::optional<std::string_view> name, bool strict) const
{
    if (!name) {
        return false;
    }
    // The look-up is case-sensitive, so callers must pass a lower-cased name.
    if (objectTypes_.contains(*name)) {
        return true;
    }
    return !strict && (*name == "sin" || *name == "cos");
}

GameObjectPtr ObjectTypes::prototype(std::string_view name) const
{
    const auto found = objectTypes_.find(name);
    return found == objectTypes_.end() ? nullptr : found->second;
}

std::optional<std::string> ObjectTypes::GetParentCmd(pugi::xml_node node)
{
    // The parent of a document's root element is the document node, not an element, so the root
    // has no parent command.
    if (!node || node.parent().type() != pugi::node_element) {
        return std::nullopt;
    }
    return IntelliSenseUtils::ToLower(node.parent().name());
}

std::optional<std::string> ObjectTypes::GetCmdName(pugi::xml_node node)
{
    if (!node) {
        return std::nullopt;
    }
    return IntelliSenseUtils::ToLower(node.name());
}

ObjectChildType ObjectTypes::GetObjectChildType(pugi::xml_node node) const
{
    if (!node) {
        return ObjectChildType::hidden;
    }
    const std::optional<std::string> parent = GetParentCmd(node);
    if (!parent || *parent == "plintor") {
        return ObjectChildType::scene;
    }
    // The strict form applies, so a node under "sin" or "cos" is hidden.
    return IsEngineCommand(*parent) ? ObjectChildType::child : ObjectChildType::hidden;
}

}  // namespace torvane
