#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/IntelliSenseUtils.hpp"

namespace torvane {

// The translator's view of the command schema: per lower-cased command name the flags and the
// ordered attribute rows it reads, taken once from the schema queries and kept.
class CommandTable {
public:
    struct Attribute {
        std::string name;
        std::string type;
        bool required = false;
        bool noSpecialChars = false;
        std::vector<std::string> atleast;
    };
    struct Command {
        bool known = false;  // the schema has a row
        bool isParent = false;
        bool showInEditor = true;
        bool onReady = false;
        bool dynamic = false;
        bool container = false;
        std::vector<Attribute> attributes;  // schema order

        const Attribute* find(std::string_view name) const;
    };

    explicit CommandTable(const pugi::xml_document& schema);

    const Command& Get(std::string_view command);

    // The element's local name, lower-cased.
    static std::string GetCommandName(pugi::xml_node node);

private:
    IntelliSenseUtils schema_;
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace torvane
