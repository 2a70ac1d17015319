/*
 * Answers lookups over a parsed command schema, comparing names without regard to case. Commands
 * sit under the root's commands element, and what a command accepts is listed in its child
 * elements called attribute. The lookups cache their results, misses and empty lists included, so
 * later changes to the schema would not show in answers already given. The kept nodes are handles
 * into the caller's document, which must outlive this object.
 */
#include "engine/IntelliSenseUtils.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <regex>

namespace torvane {

namespace {

// A missing attribute or a null node gives false, even when the value asked for is empty. The
// value itself is compared with case.
bool AttributeIs(pugi::xml_node node, const char* name, std::string_view value)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute && value == attribute.value();
}

}  // namespace

IntelliSenseUtils::IntelliSenseUtils(const pugi::xml_document& schema)
    : commands_(schema.document_element().child("commands"))
{
    for (pugi::xml_node category : schema.document_element().child("categories").children("category"))
        categories_.push_back(category);
}

std::string IntelliSenseUtils::ToLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// An empty filter returns the children in document order, unnamed ones included. Otherwise the
// filter is a regular expression searched for anywhere in the name: "box" finds both "Box" and
// "TextBox", while "^box$" finds only "Box".
IntelliSenseUtils::NodeList IntelliSenseUtils::Filter(pugi::xml_node parent, const char* childName,
                                                      std::string_view filter)
{
    NodeList found;
    if (filter.empty()) {
        for (pugi::xml_node child : parent.children(childName)) found.push_back(child);
        return found;
    }
    std::regex pattern;
    try {
        pattern = std::regex(ToLower(filter), std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        spdlog::debug("schema filter '{}' is no regular expression: {}", filter, error.what());
        // A half-typed pattern such as "(" gives an empty list instead of an exception.
        return found;
    }
    for (pugi::xml_node child : parent.children(childName)) {
        if (std::regex_search(ToLower(child.attribute("name").value()), pattern)) found.push_back(child);
    }
    return found;
}

// The returned reference points into the cache, so it must not be used after this object is gone.
const IntelliSenseUtils::NodeList& IntelliSenseUtils::GetCommandList(std::string_view filter)
{
    std::string key = ToLower(filter);
    auto cached = commandListCache_.find(key);
    if (cached != commandListCache_.end()) return cached->second;
    NodeList found = Filter(commands_, "command", filter);
    return commandListCache_.emplace(std::move(key), std::move(found)).first->second;
}

pugi::xml_node IntelliSenseUtils::GetCommand(std::string_view name)
{
    std::string key = ToLower(name);
    auto cached = commandCache_.find(key);
    if (cached != commandCache_.end()) return cached->second;
    pugi::xml_node found;
    for (pugi::xml_node command : commands_.children("command")) {
        if (ToLower(command.attribute("name").value()) == key) {
            found = command;
            break;
        }
    }
    // A null node is stored for an unknown name too, so asking again skips the scan.
    commandCache_.emplace(std::move(key), found);
    return found;
}

const IntelliSenseUtils::NodeList& IntelliSenseUtils::GetAttributeList(std::string_view commandName,
                                                                       std::string_view filter)
{
    // This key keeps its case, so "Box" and "box" take separate entries holding equal lists.
    auto key = std::make_pair(std::string(commandName), std::string(filter));
    auto cached = attributeListCache_.find(key);
    if (cached != attributeListCache_.end()) return cached->second;
    NodeList found;
    // An unknown command leaves the list empty.
    if (pugi::xml_node command = GetCommand(commandName)) found = Filter(command, "attribute", filter);
    return attributeListCache_.emplace(std::move(key), std::move(found)).first->second;
}

pugi::xml_node IntelliSenseUtils::GetAttribute(pugi::xml_node command, std::string_view name)
{
    if (!command) return {};
    // The command's own identity, not its name text, so two schema documents never share entries.
    auto key = std::make_pair(static_cast<const void*>(command.internal_object()), std::string(name));
    auto cached = attributeCache_.find(key);
    if (cached != attributeCache_.end()) return cached->second;
    const std::string lower = ToLower(name);
    pugi::xml_node found;
    for (pugi::xml_node attribute : command.children("attribute")) {
        if (ToLower(attribute.attribute("name").value()) == lower) {
            found = attribute;
            break;
        }
    }
    attributeCache_.emplace(std::move(key), found);
    return found;
}

bool IntelliSenseUtils::IsParent(pugi::xml_node command) { return AttributeIs(command, "isParent", "true"); }
bool IntelliSenseUtils::HasAssets(pugi::xml_node command) { return AttributeIs(command, "hasAssets", "true"); }
bool IntelliSenseUtils::IsOnReady(pugi::xml_node command) { return AttributeIs(command, "onReady", "true"); }
// This flag is written "1" in the schema; "true" would not count here.
bool IntelliSenseUtils::IsDynamic(pugi::xml_node command) { return AttributeIs(command, "dynamic", "1"); }
// Commands are shown unless the schema says "false", so a missing attribute, or a null node, gives
// true.
bool IntelliSenseUtils::ShowInEditor(pugi::xml_node command) { return !AttributeIs(command, "editor", "false"); }

bool IntelliSenseUtils::IsObjectCommand(pugi::xml_node command)
{
    return AttributeIs(command, "category", "Models") || AttributeIs(command, "category", "2D Models");
}

bool IntelliSenseUtils::IsRequired(pugi::xml_node attribute) { return AttributeIs(attribute, "required", "true"); }
bool IntelliSenseUtils::IsNoSpecialChars(pugi::xml_node attribute)
{
    return AttributeIs(attribute, "noSpecialChars", "true");
}

}  // namespace torvane
