#pragma once

#include "engine/IntelliSenseUtils.hpp"

#include <map>
#include <string>
#include <vector>

namespace torvane::testing {

// Every object command of the schema with its attribute names in schema order: what the check
// against the class tables walks.
inline std::map<std::string, std::vector<std::string>> ObjectCommandAttributes(IntelliSenseUtils& schema)
{
    std::map<std::string, std::vector<std::string>> commands;
    for (pugi::xml_node command : schema.GetCommandList()) {
        if (!IntelliSenseUtils::IsObjectCommand(command)) continue;
        auto& names = commands[command.attribute("name").value()];
        for (pugi::xml_node attribute : command.children("attribute"))
            names.emplace_back(attribute.attribute("name").value());
    }
    return commands;
}

}  // namespace torvane::testing
