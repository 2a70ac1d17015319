/*
 * Builds script source from the attribute texts of an XML command tree. ParseParamValue settles
 * fixed types and known names first, then splits the remaining text into tokens, tests their
 * order, rewrites each and test-compiles what several tokens join into. References to declared
 * names come from a climb towards the root that counts the run-time levels crossed, with the
 * declarations among each parent's children cached by node address. That cache holds for one
 * unchanged tree, so BeginTranslation has to run before another document is translated.
 */
#include "script/ScriptValues.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <strings.h>

#include "engine/Utils.hpp"
#include "platform/js/Conversions.hpp"
#include "script/ScriptLiteral.hpp"

namespace torvane {

namespace {

// Each of these ends the token before it and forms a token of its own. The slash is not among
// them, so "a/b" stays one token and comes out as a string.
constexpr std::string_view kBreakChars = "%*()+-[],";

// Matched exactly, case included. The text is lower-cased and quoted without a token split, so the
// minus in "Old-Wall.png" is no subtraction.
constexpr std::array<std::string_view, 20> kAssetNames = {
    "fileName",     "picture",        "right",          "left",
    "top",          "bottom",         "front",          "back",
    "heightMap",    "beachPicture",   "grassPicture",   "rockPicture",
    "blendPicture", "texturePicture", "normalsPicture", "reflectionPicture",
    "normalMap",    "specularMap",    "lightMap",       "secondaryUV"};

constexpr std::array<std::string_view, 6> kTextNames = {"controllerType", "lookAtObject", "lightPicker",
                                                        "adsId",          "key",          "skipButtonLabel"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "%" is left out because it is rewritten to a whole factor, so "5%" may end on it.
bool isOperator(std::string_view token) { return token == "*" || token == "+" || token == "-"; }

bool isWhiteSpaceOnly(std::string_view token)
{
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; });
}

std::string lower(std::string_view text) { return IntelliSenseUtils::ToLower(text); }

bool readsAsNumberPart(std::string_view part) { return part.empty() || Utils::IsNumeric(part); }

}  // namespace

ScriptValues::ScriptValues(CommandTable& commands, TranslatorHost& host) : commands_(commands), host_(host) {}

// A new document may reuse the addresses of a freed one, which would then find its scopes. A tree
// edited after its scopes were gathered needs this call too.
void ScriptValues::BeginTranslation() { scopeCache_.clear(); }

std::optional<std::string> ScriptValues::GetCommandParam(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_attribute attribute : node.attributes())
        if (equalsNoCase(attribute.name(), name)) return std::string(attribute.value());
    return std::nullopt;
}

std::string ScriptValues::GetParamDefault(pugi::xml_node node, std::string_view name, std::string_view fallback)
{
    auto text = GetCommandParam(node, name);
    return text && !text->empty() ? *text : std::string(fallback);
}

std::optional<std::string> ScriptValues::ParseCommandParam(pugi::xml_node node, std::string_view name)
{
    auto text = GetCommandParam(node, name);
    if (!text || text->empty()) return std::nullopt;
    return ParseParamValue(node, name, *text);
}

std::string ScriptValues::Value(pugi::xml_node node, std::string_view name)
{
    return ParseCommandParam(node, name).value_or("null");
}

// Goes from the certain to the uncertain: a fixed type, a name with a known meaning, then the form
// of the text itself. Failing the token test is no error but marks a string, so "fast-" comes out
// quoted while "2*3" is rewritten token by token.
std::string ScriptValues::ParseParamValue(pugi::xml_node node, std::string_view name, std::string_view text,
                                          bool dynamic, std::string_view type)
{
    if (!dynamic) {
        if (type == "string") return ScriptLiteral::Quoted(text);
        if (type == "number" || type == "boolean") {
            const double number = js::toNumber(text);
            return std::isnan(number) ? "0" : js::numberToString(number);
        }
    }
    if (isOneOf(kAssetNames, name)) return ScriptLiteral::Quoted(lower(text));
    if (isOneOf(kTextNames, name)) return ScriptLiteral::Quoted(text);
    if (name == "PlayAnimation" && InAnimationNames(node, text)) return ScriptLiteral::Quoted(text);

    const std::vector<std::string> tokens = ParamSplit(text);
    if (!IsExpresionValid(tokens)) return ScriptLiteral::Quoted(text);
    if (tokens.empty()) return "null";
    // A lone token ends as a number, a name or a quoted text, so it skips the test compile. A
    // break character never comes alone: "+" splits into an empty token and "+".
    if (tokens.size() == 1) return RewriteToken(node, tokens.front());
    std::string joined;
    for (const std::string& token : tokens) joined += RewriteToken(node, token);
    return CheckValue(joined);
}

std::string ScriptValues::RewriteToken(pugi::xml_node node, const std::string& token)
{
    if (token.empty()) return {};
    const std::string trimmed = ScriptLiteral::Trim(token);
    if (trimmed.size() == 1 && kBreakChars.find(trimmed.front()) != std::string_view::npos && token.size() == 1)
        return trimmed == "%" ? "*engine.deltaTime" : trimmed;
    if (auto number = ScriptLiteral::Number(trimmed)) return *number;
    if (trimmed.find('.') != std::string::npos && ScriptLiteral::IsDottedName(trimmed)) return DottedName(trimmed);
    // A declared name wins over an engine name, so a variable "sin" hides engine.sin. The optional
    // is tested, not its text: an empty position means the name was found at the node's own level.
    // A member "x" found one level up becomes "this.parent.model.x".
    if (ScriptLiteral::IsIdentifier(trimmed))
        if (auto position = GetVarPos(node, trimmed))
            return "this." + *position + EngineParamPrefix(node, trimmed) + trimmed;
    const bool namesEngine =
        ScriptLiteral::IsIdentifier(trimmed) && (host_.IsObjectType(trimmed) || trimmed == "sin" || trimmed == "cos");
    if (!namesEngine)
        // The split escaped quotes and backslashes already; a line break never gets this far.
        return "'" + ScriptLiteral::EscapeLineSeparators(token) + "'";
    return "engine." + trimmed;
}

std::string ScriptValues::DottedName(std::string_view name) const
{
    const std::string_view first = name.substr(0, name.find('.'));
    return (host_.IsEngineMember(first) ? "engine." : "main.") + std::string(name);
}

// Only successes are remembered, under the exact text, so a good expression costs one compile
// while a failing one is compiled each time. Assigning to v makes the compile demand a value, not
// just a statement.
std::string ScriptValues::CheckValue(const std::string& text)
{
    if (Utils::IsNumeric(text) || valueCheckBuffer_.contains(text)) return text;
    if (!host_.Compiles("v=" + text + ";")) return "null";
    valueCheckBuffer_.insert(text);
    return text;
}

// An undeclared simple name is still a target: with no position found it lands on the node's own
// object, as "this.", the prefix if any, and the name.
std::optional<std::string> ScriptValues::ParseParamAttribute(pugi::xml_node node, std::string_view name)
{
    if (!ScriptLiteral::IsDottedName(name)) return std::nullopt;
    if (name.find('.') != std::string_view::npos) return DottedName(name);
    const std::string position = GetVarPos(node, name).value_or("");
    return "this." + position + EngineParamPrefix(node, name) + std::string(name);
}

// The nearest object settles the answer: when neither its type nor its geometry has the member,
// the prefix is empty and objects further up are not asked.
std::string ScriptValues::EngineParamPrefix(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node at = node; at && at.type() == pugi::node_element; at = at.parent()) {
        const std::string command = CommandTable::GetCommandName(at);
        if (!host_.IsObjectType(command)) continue;
        if (host_.TypeHasMember(command, name)) return "model.";
        if (host_.GeometryHasMember(command, name)) return "model.geometry.";
        return {};
    }
    return {};
}

bool ScriptValues::IsTopLevelOnReady(pugi::xml_node node)
{
    const pugi::xml_node parent = node.parent();
    if (!parent || parent.type() != pugi::node_element || CommandTable::GetCommandName(parent) != "plintor")
        return false;
    return commands_.Get(CommandTable::GetCommandName(node)).onReady;
}

// Tries the node itself, then at each step up the parent and all the parent's children, whether
// they stand before or after. Levels are added before the test because the parent's scope lies
// outside the node just left. For a plain node inside an isParent command, and a name declared
// beside that command, the first step adds nothing and the second adds one, giving "parent."; if
// the command is also a top-level onReady one, "parent.parent.".
std::optional<std::string> ScriptValues::GetVarPos(pugi::xml_node node, std::string_view name)
{
    int depth = 0;
    const auto position = [&depth] {
        std::string pieces;
        for (int i = 0; i < depth; ++i) pieces += "parent.";
        return pieces;
    };
    if (Declares(node, name)) return position();
    for (pugi::xml_node at = node; at.parent() && at.parent().type() == pugi::node_element; at = at.parent()) {
        if (commands_.Get(CommandTable::GetCommandName(at)).isParent) ++depth;
        if (IsTopLevelOnReady(at)) ++depth;
        const pugi::xml_node parent = at.parent();
        if (Declares(parent, name) || DeclaringChild(parent, name)) return position();
    }
    return std::nullopt;
}

// Fills the entry on the first request for a parent. The reference stays good while other parents
// are added, since unordered_map keeps its elements in place when it rehashes; clearing the cache
// ends it.
const ScriptValues::ChildScope& ScriptValues::ScopeOf(pugi::xml_node parent)
{
    const auto [at, fresh] = scopeCache_.try_emplace(parent.internal_object());
    ChildScope& scope = at->second;
    if (!fresh) return scope;
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::size_t index = scope.children.size();
        scope.children.push_back(child);
        const std::string command = CommandTable::GetCommandName(child);
        if (host_.IsObjectType(command)) {
            // One entry per command is enough: its objects answer the member questions alike, so a
            // later one could not change which child comes first.
            if (std::none_of(scope.firstObjects.begin(), scope.firstObjects.end(),
                             [&](const auto& first) { return first.first == command; }))
                scope.firstObjects.emplace_back(command, index);
        } else if (command == "var" || command == "function") {
            for (pugi::xml_attribute attribute : child.attributes()) {
                std::string name = lower(attribute.name());
                if (command == "function" && name == "name") continue;
                scope.byAttribute.try_emplace(std::move(name), index);
            }
            if (command == "var")
                if (const auto var = GetCommandParam(child, "var")) scope.byValue.try_emplace(*var, index);
        } else if (command == "array" || command == "for") {
            if (const auto value = GetCommandParam(child, command == "array" ? "name" : "var"))
                scope.byValue.try_emplace(*value, index);
        }
    }
    return scope;
}

// Gives the child that asking Declares of each child in document order would find first, by taking
// the lowest index from the three tables. A change to what Declares accepts has to be made in
// ScopeOf too, or the two disagree.
pugi::xml_node ScriptValues::DeclaringChild(pugi::xml_node parent, std::string_view name)
{
    const ChildScope& scope = ScopeOf(parent);
    std::size_t first = scope.children.size();
    std::string lowered(name);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto found = scope.byAttribute.find(lowered); found != scope.byAttribute.end())
        first = std::min(first, found->second);
    if (const auto found = scope.byValue.find(std::string(name)); found != scope.byValue.end())
        first = std::min(first, found->second);
    for (const auto& [command, index] : scope.firstObjects)
        if (index < first && (host_.TypeHasMember(command, name) || host_.GeometryHasMember(command, name)))
            first = index;
    return first < scope.children.size() ? scope.children[first] : pugi::xml_node();
}

// A var declares its attribute names and also the value of its var attribute, so both speed="5"
// and var="speed" declare "speed". Attribute names match without regard to case, values exactly.
bool ScriptValues::Declares(pugi::xml_node node, std::string_view name)
{
    const std::string command = CommandTable::GetCommandName(node);
    if (host_.IsObjectType(command))
        return host_.TypeHasMember(command, name) || host_.GeometryHasMember(command, name);
    if (command == "var") {
        if (GetCommandParam(node, name)) return true;
        return GetCommandParam(node, "var") == name;
    }
    if (command == "function") {
        if (equalsNoCase(name, "name")) return false;
        return GetCommandParam(node, name).has_value();
    }
    if (command == "array") return GetCommandParam(node, "name") == name;
    if (command == "for") return GetCommandParam(node, "var") == name;
    return false;
}

// Searches all elements below the nearest "model" or "charictar" at or above the node. Case is
// ignored and a part suffices: "run" is found in "FastRun". Without a hit the text goes on to the
// expression rules.
bool ScriptValues::InAnimationNames(pugi::xml_node node, std::string_view text) const
{
    pugi::xml_node holder;
    for (pugi::xml_node at = node; at && at.type() == pugi::node_element; at = at.parent()) {
        const std::string command = CommandTable::GetCommandName(at);
        if (command == "model" || command == "charictar") {
            holder = at;
            break;
        }
    }
    if (!holder) return false;
    // A plain containment test: the text is a name, not a pattern.
    const std::string wanted = lower(text);
    for (pugi::xpath_node found : holder.select_nodes(".//*")) {
        const pugi::xml_node element = found.node();
        if (CommandTable::GetCommandName(element) != "animation") continue;
        if (lower(element.attribute("name").value()).find(wanted) != std::string::npos) return true;
    }
    return false;
}

// A break character pushes what came before it even if that is nothing: "speed*-2" gives "speed",
// "*", an empty token, "-" and "2". Either quote character opens or closes a quoted stretch, in
// which break characters stay in their token. The escapes added here fit the single quotes
// RewriteToken puts round a text.
std::vector<std::string> ScriptValues::ParamSplit(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool inQuotes = false;
    for (char c : text) {
        if (c == '\'' || c == '"') {
            inQuotes = !inQuotes;
            current += '\\';
            current += c;
        } else if (c == '\\') {
            current += "\\\\";
        } else if (!inQuotes && kBreakChars.find(c) != std::string_view::npos) {
            tokens.push_back(std::move(current));
            current.clear();
            tokens.emplace_back(1, c);
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// Tells expressions from plain text; square brackets and commas are left to the test compile. An
// operator may not follow another, end the text or start it, save a leading minus: "-a+b" and
// "a*(-b)" pass, "a*-b" does not.
bool ScriptValues::IsExpresionValid(const std::vector<std::string>& tokens)
{
    int depth = 0;
    bool first = true;
    bool previousOperator = false;
    std::string last;
    for (const std::string& token : tokens) {
        if (token.empty()) continue;
        // The lone space between ")" and "+" in "(a) + b" is such a token and makes the whole text
        // a string.
        if (token.find_first_of("\r\n") != std::string::npos || isWhiteSpaceOnly(token)) return false;
        const std::string trimmed = ScriptLiteral::Trim(token);
        if (trimmed == ".") return false;
        // Counts points only in the leading run of digits, blanks and points, so "1.2.3" fails at
        // its second point while "a.b.c" stops at the letter.
        int points = 0;
        for (char c : trimmed) {
            if (c == '.') {
                if (++points == 2) return false;
            } else if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t') {
                break;
            }
        }
        // Each part between points must be a non-empty non-number: "a.b" passes, "a.5" and "Done."
        // fail and end as strings.
        if (!Utils::IsNumeric(trimmed) && trimmed.find('.') != std::string::npos) {
            std::string_view rest = trimmed;
            for (;;) {
                const std::size_t point = rest.find('.');
                if (readsAsNumberPart(rest.substr(0, point))) return false;
                if (point == std::string_view::npos) break;
                rest.remove_prefix(point + 1);
            }
        }
        if (token == "(") {
            ++depth;
        } else if (token == ")") {
            if (depth == 0 || previousOperator) return false;
            --depth;
        }
        const bool op = isOperator(token);
        if (op && ((first && token != "-") || previousOperator)) return false;
        previousOperator = op;
        first = false;
        last = token;
    }
    return !isOperator(last) && depth == 0;
}

}  // namespace torvane
