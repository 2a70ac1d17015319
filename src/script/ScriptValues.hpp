#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/CommandTable.hpp"
#include "script/TranslatorHost.hpp"

namespace torvane {

// Turns attribute texts into script values and names into assignment targets: typing by the
// schema, the token split and validity test, the rewriting of numbers, dotted names, names in
// scope, engine names and the frame-rate token `%`, the test compile of composite expressions
// and the name-scope search that finds where a declared name lives at run time.
class ScriptValues {
public:
    ScriptValues(CommandTable& commands, TranslatorHost& host);

    // Forgets the scope answers of the previous document.
    void BeginTranslation();

    // The node's attribute of that name compared without regard to case; none when absent.
    static std::optional<std::string> GetCommandParam(pugi::xml_node node, std::string_view name);
    // The attribute text, or `fallback` when absent or empty.
    static std::string GetParamDefault(pugi::xml_node node, std::string_view name, std::string_view fallback);

    // None when the attribute is absent or empty, else its value.
    std::optional<std::string> ParseCommandParam(pugi::xml_node node, std::string_view name);
    // ParseCommandParam, or "null".
    std::string Value(pugi::xml_node node, std::string_view name);
    std::string ParseParamValue(pugi::xml_node node, std::string_view name, std::string_view text, bool dynamic = true,
                                std::string_view type = {});
    // None when the name cannot be a target (some dotted part is no identifier).
    std::optional<std::string> ParseParamAttribute(pugi::xml_node node, std::string_view name);
    // The expression when it compiles as a value, else "null".
    std::string CheckValue(const std::string& text);
    // Zero or more "parent." pieces; none when nothing declares the name.
    std::optional<std::string> GetVarPos(pugi::xml_node node, std::string_view name);
    // "model.", "model.geometry." or empty, from the nearest object node at or above `node`.
    std::string EngineParamPrefix(pugi::xml_node node, std::string_view name);

    bool IsTopLevelOnReady(pugi::xml_node node);

    static std::vector<std::string> ParamSplit(std::string_view text);
    static bool IsExpresionValid(const std::vector<std::string>& tokens);

    const std::unordered_set<std::string>& valueCheckBuffer() const { return valueCheckBuffer_; }

private:
    bool Declares(pugi::xml_node node, std::string_view name);
    pugi::xml_node DeclaringChild(pugi::xml_node parent, std::string_view name);
    std::string RewriteToken(pugi::xml_node node, const std::string& token);
    std::string DottedName(std::string_view name) const;
    bool InAnimationNames(pugi::xml_node node, std::string_view text) const;

    // What the children of one parent declare, gathered in one pass over them: a look-up per
    // use then costs a few finds, however many siblings there are.
    struct ChildScope {
        std::vector<pugi::xml_node> children;
        // First child by a declared attribute name (lower-cased: `var` and `function` match names
        // without regard to case) and by a declared value (`var`, `for` and `array` names).
        std::unordered_map<std::string, std::size_t> byAttribute, byValue;
        // The first object of each command: an object declares every member of its type.
        std::vector<std::pair<std::string, std::size_t>> firstObjects;
    };
    const ChildScope& ScopeOf(pugi::xml_node parent);

    CommandTable& commands_;
    TranslatorHost& host_;
    // Composite expressions that compiled; kept for the translator's life.
    std::unordered_set<std::string> valueCheckBuffer_;
    std::unordered_map<const void*, ChildScope> scopeCache_;
};

}  // namespace torvane
