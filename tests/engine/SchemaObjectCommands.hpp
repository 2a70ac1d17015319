#pragma once

#include "engine/IntelliSenseUtils.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace torvane::testing {

// Object commands whose classes do not exist yet. Their attribute names wait for the check
// against the class tables; a command leaves this list when its class table can be asked.
inline const std::set<std::string>& ObjectCommandsWaitingForClasses()
{
    static const std::set<std::string> waiting{
        "Cube", "Sphere", "Cylinder", "Cone", "Torus", "Plane", "Group", "Model", "Charictar", "SubModel",
        "Vehicle", "Water", "Merge", "Sprite3D", "Label3D", "SkyBox", "Terrain",
        "Joystick", "RoundButton", "Button", "Label", "TextInput", "List", "Rectangle", "Image", "Container",
        "Message", "Dialog", "Chat", "PlayersScores",
    };
    return waiting;
}

// Every object command of the schema with its attribute names in schema order: what the check
// against the class tables walks.
inline std::map<std::string, std::vector<std::string>> ObjectCommandAttributes(IntelliSenseUtils& schema)
{
    std::map<std::string, std::vector<std::string>> commands;
    for (pugi::xml_node command : schema.GetCommandList()) {
        if (!IntelliSenseUtils::IsObjectCommand(command))
            continue;
        auto& names = commands[command.attribute("name").value()];
        for (pugi::xml_node attribute : command.children("attribute"))
            names.emplace_back(attribute.attribute("name").value());
    }
    return commands;
}

}  // namespace torvane::testing
