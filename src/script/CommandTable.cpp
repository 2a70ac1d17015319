/*
 * Reads each command's schema row once into plain structs and answers later requests from a map.
 * GetCommandName gives a lower-cased local name suited to be a key, while Get uses the text it
 * receives unchanged, so a different letter case makes a separate entry.
 */
#include "script/CommandTable.hpp"

#include <cstring>

namespace torvane {

const CommandTable::Attribute* CommandTable::Command::find(std::string_view name) const
{
    for (const Attribute& attribute : attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

CommandTable::CommandTable(const pugi::xml_document& schema) : schema_(schema) {}

const CommandTable::Command& CommandTable::Get(std::string_view command)
{
    const std::string key(command);
    if (auto found = commands_.find(key); found != commands_.end()) return found->second;

    // A command without a row is stored too, with known false and the default flags, so the schema
    // is not queried again for it.
    Command entry;
    const pugi::xml_node row = schema_.GetCommand(command);
    if (row) {
        entry.known = true;
        entry.isParent = IntelliSenseUtils::IsParent(row);
        entry.showInEditor = IntelliSenseUtils::ShowInEditor(row);
        entry.onReady = IntelliSenseUtils::IsOnReady(row);
        entry.dynamic = IntelliSenseUtils::IsDynamic(row);
        entry.container = std::strcmp(row.attribute("container").value(), "true") == 0;
        for (pugi::xml_node attribute : row.children("attribute")) {
            Attribute a;
            a.name = attribute.attribute("name").value();
            a.type = attribute.attribute("type").value();
            a.required = IntelliSenseUtils::IsRequired(attribute);
            a.noSpecialChars = IntelliSenseUtils::IsNoSpecialChars(attribute);
            std::string_view atleast = attribute.attribute("atleast").value();
            // Splits at commas without trimming: "a,b" gives "a" and "b", and "a," gives only "a"
            // because the empty rest ends the loop.
            while (!atleast.empty()) {
                const std::size_t comma = atleast.find(',');
                a.atleast.emplace_back(atleast.substr(0, comma));
                if (comma == std::string_view::npos) break;
                atleast.remove_prefix(comma + 1);
            }
            entry.attributes.push_back(std::move(a));
        }
    }
    // The map never moves its elements when it grows, so references handed out earlier stay valid.
    return commands_.emplace(key, std::move(entry)).first->second;
}

std::string CommandTable::GetCommandName(pugi::xml_node node)
{
    std::string_view name = node.name();
    // The last colon counts, so "a:b:Cube" becomes "cube".
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return IntelliSenseUtils::ToLower(name);
}

}  // namespace torvane
