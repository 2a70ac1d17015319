#pragma once

#include <pugixml.hpp>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace torvane {

// Queries over a command schema document (root `Torvane`, `commands/command/attribute`,
// `categories/category`). Every answer is cached, an empty one included: the schema never
// changes while the player runs, so a query searches the document at most once.
// The document must outlive the query object; the object does not own it.
class IntelliSenseUtils {
public:
    using NodeList = std::vector<pugi::xml_node>;

    explicit IntelliSenseUtils(const pugi::xml_document& schema);
    virtual ~IntelliSenseUtils() = default;

    IntelliSenseUtils(const IntelliSenseUtils&) = delete;
    IntelliSenseUtils& operator=(const IntelliSenseUtils&) = delete;

    // Commands whose lower-cased name holds a match of the lower-cased filter, read as a regular
    // expression, in schema order; the empty filter gives every command. A filter that is no
    // valid expression matches nothing.
    const NodeList& GetCommandList(std::string_view filter = {});
    // The first command whose name equals `name` without regard to case, or a null node.
    pugi::xml_node GetCommand(std::string_view name = {});
    // The attributes of the command `GetCommand` finds, filtered like `GetCommandList`; empty when
    // no command has that name.
    const NodeList& GetAttributeList(std::string_view commandName, std::string_view filter = {});
    // The first attribute of `command` whose name equals `name` without regard to case; null when
    // there is none or `command` is null.
    pugi::xml_node GetAttribute(pugi::xml_node command, std::string_view name = {});
    const NodeList& GetCategories() const { return categories_; }

    // Flags as the player reads them: on only when the text is exactly "true" ("1" for
    // `dynamic`); `editor` hides a command only when it is exactly "false".
    static bool IsParent(pugi::xml_node command);
    static bool HasAssets(pugi::xml_node command);
    static bool IsOnReady(pugi::xml_node command);
    static bool IsDynamic(pugi::xml_node command);
    static bool ShowInEditor(pugi::xml_node command);
    static bool IsObjectCommand(pugi::xml_node command);
    static bool IsRequired(pugi::xml_node attribute);
    static bool IsNoSpecialChars(pugi::xml_node attribute);

    static std::string ToLower(std::string_view text);

protected:
    pugi::xml_node commands() const { return commands_; }

private:
    static NodeList Filter(pugi::xml_node parent, const char* childName, std::string_view filter);

    pugi::xml_node commands_;
    NodeList categories_;

    std::unordered_map<std::string, NodeList> commandListCache_;
    std::unordered_map<std::string, pugi::xml_node> commandCache_;
    // Keyed by the pair, not a joined text, so "a_" + "b" and "a" + "_b" stay apart.
    std::map<std::pair<std::string, std::string>, NodeList> attributeListCache_;
    std::map<std::pair<const void*, std::string>, pugi::xml_node> attributeCache_;
};

}  // namespace torvane
