/*
 * Walks a project's element tree from the root and collects a finding with a line number for each
 * mistake it recognises. check() first gathers the material names, then checkNode() looks an
 * element up in the command schema, tests its required and name attributes, and hands its
 * attributes, placement and display settings to their own tests before going down into the
 * children. Values are judged as literals for objects that are not dynamic and as expressions
 * elsewhere, the latter by asking the translator's ScriptValues. Findings gather in findings_,
 * which check() empties at the start and moves out at the end.
 */
#include "ProjectChecker.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/IntelliSenseUtils.hpp"
#include "engine/Utils.hpp"
#include "script/ScriptLiteral.hpp"
#include "script/ScriptValues.hpp"
#include "script/TranslatorHost.hpp"

namespace torvane {
namespace {

using L = ScriptLiteral;

// Attributes the engine writes itself, or that only editors read.
constexpr std::array kEngineAttributes = {"id", "guid", "isCollapse", "category"};
// Commands whose attribute names are the game's own: variables, parameters, arguments.
constexpr std::array kOpenCommands = {"var", "set", "increment", "function", "call"};
constexpr std::string_view kBreakChars = "%*()+-[],";
// A terrain is built only once all of these are in; without one it never shows.
constexpr std::array kTerrainPictures = {"heightMap",    "texturePicture", "beachPicture",
                                         "grassPicture", "rockPicture",    "blendPicture"};
// Compared exactly, so `soft` is reported although `Soft` is accepted.
constexpr std::array kShadowTypes = {"Hard", "Soft", "Filtered", "Triple Filtered", "None"};

// The comparison respects case. Command names are therefore lowered before they are looked up in
// kOpenCommands, whose entries are lower case.
bool oneOf(std::string_view name, const auto& list)
{
    return std::any_of(list.begin(), list.end(), [&](std::string_view item) { return item == name; });
}

// Counts the insertions, deletions and replacements that turn one name into the other, ignoring
// case. A swap of two letters costs two: `widht` is 2 away from `width`.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table, so the value up and to the left must be kept here
        // before row[j - 1] is overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean X?)" for the closest name within two edits, else nothing.
std::string suggestion(std::string_view written, const std::vector<pugi::xml_node>& rows)
{
    std::string best;
    // Starting at 3 with a strict comparison lets in distances 0 to 2. On a tie the row that comes
    // first in the list stays the best.
    std::size_t bestDistance = 3;
    for (const pugi::xml_node row : rows) {
        const std::string_view name = row.attribute("name").value();
        const std::size_t distance = editDistance(written, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best.empty() ? std::string() : " (did you mean " + best + "?)";
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The comma is left out so that an ordinary text such as `Hello, world` does not count as a
// formula and is not reported as a broken one.
bool isOperatorOrParenthesis(char c) { return kBreakChars.find(c) != std::string_view::npos && c != ','; }

// Why the translator's validity test refuses the tokens, as far as it can be told briefly.
std::string whyInvalid(const std::vector<std::string>& tokens)
{
    int depth = 0;
    for (const std::string& token : tokens) {
        // A token of nothing but blanks is what remains when a space stands between two break
        // characters, as in `2 * (x + 1)`. It returns at once, so this reason wins over unmatched
        // parentheses that come later.
        if (!token.empty() && L::Trim(token).empty()) {
            return "no spaces may stand next to % * ( ) + - [ ] ,";
        }
        depth += token == "(" ? 1 : token == ")" ? -1 : 0;
    }
    // Only the final sum is tested: `(x` ends at 1 and is reported here, while `)x(` ends at 0 and
    // gets the general reason below.
    if (depth != 0) return "its parentheses do not match";
    return "it is no expression the player reads";
}

}  // namespace

// Only references are kept, so the schema, the values and the host must outlive the checker.
ProjectChecker::ProjectChecker(IntelliSenseUtils& schema, ScriptValues& values, TranslatorHost& host)
    : schema_(schema), values_(values), host_(host)
{}

std::pair<int, int> ProjectChecker::lineAndColumn(std::string_view source, std::ptrdiff_t offset)
{
    if (offset < 0) return {0, 0};
    const std::size_t end = std::min(static_cast<std::size_t>(offset), source.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (source[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, static_cast<int>(end - lineStart) + 1};
}

// Only a view of the source is stored, so the text must stay alive during the call. The lists are
// cleared first, which lets one checker serve several documents.
std::vector<ProjectChecker::Finding> ProjectChecker::check(pugi::xml_node root, std::string_view source)
{
    source_ = source;
    findings_.clear();
    materials_.clear();
    // The XPath starts at the document, whatever node is passed in, and runs before the walk, so a
    // texture may name a material that stands further down.
    for (const pugi::xpath_node found : root.select_nodes("//*")) {
        const pugi::xml_node node = found.node();
        if (IntelliSenseUtils::ToLower(node.name()) == "material" && *node.attribute("name").value()) {
            materials_.emplace_back(node.attribute("name").value());
        }
    }
    checkNode(root);
    return std::move(findings_);
}

void ProjectChecker::add(pugi::xml_node node, const std::string& text)
{
    findings_.push_back({lineAndColumn(source_, node.offset_debug()).first, label(node) + ": " + text});
}

std::string ProjectChecker::label(pugi::xml_node node) const
{
    const std::string_view name = node.attribute("name").value();
    return name.empty() ? std::string(node.name()) : std::string(node.name()) + " " + quoted(name);
}

// Recurses once per nesting level, so the caller must bound the depth of the document. Elements
// inside an unknown or dropped command are not visited.
void ProjectChecker::checkNode(pugi::xml_node node)
{
    const pugi::xml_node command = schema_.GetCommand(node.name());
    if (!command) {
        // The translator leaves an unknown command and everything inside it out.
        add(node, "no such command" + suggestion(node.name(), schema_.GetCommandList()) +
                      "; it is left out with what it holds");
        return;
    }
    bool dropped = false;
    for (const pugi::xml_node row : schema_.GetAttributeList(command.attribute("name").value())) {
        const pugi::xml_attribute attribute = node.attribute(row.attribute("name").value());
        const std::string_view name = row.attribute("name").value();
        // pugixml returns an empty text for an absent attribute, so a missing one and an empty one
        // fail alike.
        if (IntelliSenseUtils::IsRequired(row) && std::string_view(attribute.value()).empty()) {
            add(node, std::string(name) + " is required; the command is left out");
            dropped = true;
        } else if (IntelliSenseUtils::IsNoSpecialChars(row) && attribute &&
                   (!Utils::IsValidVarName(std::string_view(attribute.value())) ||
                    std::isdigit(static_cast<unsigned char>(L::Trim(attribute.value()).c_str()[0])))) {
            add(node,
                std::string(name) + " " + quoted(attribute.value()) +
                    " is no valid name (letters, digits and _, not starting with a digit); the command is left out");
            dropped = true;
        }
    }
    // The loop above runs to its end first, so one pass names each missing or bad attribute.
    // Findings about the values of a command that is left out would only distract.
    if (dropped) return;
    for (const pugi::xml_attribute attribute : node.attributes()) {
        checkAttribute(node, command, attribute);
    }
    checkPlacement(node, command);
    checkShows(node);
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) checkNode(child);
    }
}

void ProjectChecker::checkAttribute(pugi::xml_node node, pugi::xml_node command, pugi::xml_attribute attribute)
{
    const std::string_view name = attribute.name();
    if (oneOf(name, kEngineAttributes)) return;
    const std::string commandName = IntelliSenseUtils::ToLower(command.attribute("name").value());
    const auto& rows = schema_.GetAttributeList(commandName);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](pugi::xml_node r) { return name == r.attribute("name").value(); });
    if (row == rows.end()) {
        // Open commands and the root element may carry attributes the schema does not list, so no
        // finding is made for them.
        if (!oneOf(commandName, kOpenCommands) && commandName != "plintor") {
            add(node, std::string(name) + " is no attribute of " + command.attribute("name").value() +
                          suggestion(name, rows) + "; it is ignored");
        }
        return;
    }
    // The `var` of a Var is the declaration itself and needs no lookup, while that of a Set or
    // Increment must name something already declared.
    if (oneOf(commandName, std::array{"var", "set", "increment"})) {
        if (name == "value") checkExpression(node, attribute);
        if (name == "var" && commandName != "var") checkTarget(node, attribute);
        return;
    }
    // Outside plain objects only numbers are tested as expressions, since an unknown word in an
    // attribute of another type may be a text that is meant.
    const std::string_view type = row->attribute("type").value();
    if (IntelliSenseUtils::IsObjectCommand(command) && !IntelliSenseUtils::IsDynamic(command)) {
        checkLiteral(node, *row, attribute);
    } else if (type == "number") {
        checkExpression(node, attribute);
    }
}

// Object attributes are values as written: a number, a flag 1 or 0, a text, a material name.
void ProjectChecker::checkLiteral(pugi::xml_node node, pugi::xml_node row, pugi::xml_attribute attribute)
{
    const std::string_view name = attribute.name();
    const std::string_view value = attribute.value();
    const std::string_view type = row.attribute("type").value();
    const std::string written = std::string(name) + " " + quoted(value);
    // A blank value passes, and the chain below reports at most one finding for an attribute.
    if (L::Trim(value).empty()) return;
    const bool number = Utils::IsNumeric(value);
    if (type == "number" && !number) {
        add(node, written + " is not a number (it counts as 0)");
    } else if (type == "boolean" && !number) {
        add(node, written + " is not 1 or 0 (it counts as 0, off)");
    } else if (type == "string" && value.find('\'') != std::string_view::npos &&
               value.find('+') != std::string_view::npos) {
        add(node, written + " is shown as written, quotes and all: attributes of objects are no expressions");
    } else if (name == "texture" && std::find(materials_.begin(), materials_.end(), value) == materials_.end()) {
        std::string known;
        for (const std::string& material : materials_) known += (known.empty() ? "" : ", ") + material;
        add(node, written + " is no material of this project" +
                      (known.empty() ? std::string(" (it has none)") : " (its materials: " + known + ")"));
    }
}

// Values of actions and variables are expressions over numbers, declared names and engine names.
void ProjectChecker::checkExpression(pugi::xml_node node, pugi::xml_attribute attribute)
{
    const std::string_view value = attribute.value();
    const std::string written = std::string(attribute.name()) + " " + quoted(value);
    if (L::Trim(value).empty() || Utils::IsNumeric(value)) return;
    const std::vector<std::string> tokens = ScriptValues::ParamSplit(value);
    const bool formula = std::any_of(value.begin(), value.end(), isOperatorOrParenthesis);
    if (!ScriptValues::IsExpresionValid(tokens)) {
        // An invalid value without any operator is simply a text and passes in silence. With one,
        // the author most likely meant a formula.
        if (formula)
            add(node, written + " is not a valid expression: " + whyInvalid(tokens) + " (it is used as a text)");
        return;
    }
    std::vector<std::string> unknown;
    for (const std::string& token : tokens) {
        const std::string trimmed = L::Trim(token);
        if (!L::IsIdentifier(trimmed)) continue;
        // sin and cos are accepted by name here because they are tested apart from the variable
        // scope and the host's object types.
        if (values_.GetVarPos(node, trimmed) || host_.IsObjectType(trimmed) || trimmed == "sin" || trimmed == "cos")
            continue;
        // Each unknown name is kept once, so `foo+foo` gives a single finding.
        if (std::find(unknown.begin(), unknown.end(), trimmed) == unknown.end()) unknown.push_back(trimmed);
    }
    const bool text = tokens.size() == 1 && !unknown.empty();
    if (text && !formula) {
        // A single word that names nothing is a text; in a number's place that is a mistake.
        const std::string_view name = attribute.name();
        // An attribute called `value` is spared, because a variable may hold a text.
        if (name != "value") add(node, written + " is not a number, nor a declared variable");
        return;
    }
    for (const std::string& name : unknown) {
        add(node, written + ": " + name + " is not declared (no Var, parameter or object member of that name)");
    }
    // The test compile waits until all names are known. Otherwise an undeclared name could be
    // reported twice, once by itself and once as a failure to compile.
    if (unknown.empty() && values_.ParseParamValue(node, attribute.name(), value) == "null") {
        add(node, written + " does not compile (it counts as null)");
    }
}

// Looks the name up from the element's own position, so parameters and members of the enclosing
// object count. A value that is not an identifier is passed over.
void ProjectChecker::checkTarget(pugi::xml_node node, pugi::xml_attribute attribute)
{
    const std::string trimmed = L::Trim(attribute.value());
    if (!L::IsIdentifier(trimmed)) return;
    if (!values_.GetVarPos(node, trimmed)) {
        add(node, std::string(attribute.name()) + " " + quoted(attribute.value()) +
                      " is not declared (no Var, parameter or object member of that name)");
    }
}

// Settings the player takes without complaint but that never reach the screen.
void ProjectChecker::checkShows(pugi::xml_node node)
{
    const std::string commandName = IntelliSenseUtils::ToLower(node.name());
    if (commandName == "terrain") {
        std::string missing;
        // A blank attribute counts as missing, and the names are joined in the order of
        // kTerrainPictures, giving one finding per terrain instead of up to six.
        for (const char* picture : kTerrainPictures)
            if (L::Trim(node.attribute(picture).value()).empty())
                missing += (missing.empty() ? "" : ", ") + std::string(picture);
        if (!missing.empty())
            add(node, "no " + missing + ": a terrain is built only with all six pictures, so it does not show");
    }
    // Read on any command, since an absent attribute comes back empty and is skipped.
    const std::string_view shadowType = node.attribute("shadowType").value();
    if (!L::Trim(shadowType).empty() && !oneOf(shadowType, kShadowTypes)) {
        add(node, "shadowType " + quoted(shadowType) +
                      " is no shadow type (Hard, Soft, Filtered, Triple Filtered or None): no shadows");
    }
    if (commandName == "material" && !L::Trim(node.attribute("fog").value()).empty() &&
        L::Trim(node.attribute("picture").value()).empty()) {
        add(node, "fog " + quoted(node.attribute("fog").value()) +
                      " shows only on a material with a picture; this one has none");
    }
}

// A command that waits for the block runner does so only straight under the root; under a
// level it runs when the game starts, whatever level is current.
void ProjectChecker::checkPlacement(pugi::xml_node node, pugi::xml_node command)
{
    // The command's parent must be a level, the level's parent the root and the root's parent the
    // document. pugixml returns null nodes past the top, so the chain of parent() calls also holds
    // for the root itself.
    const pugi::xml_node parent = node.parent();
    if (!IntelliSenseUtils::IsOnReady(command) || IntelliSenseUtils::ToLower(parent.name()) != "level" ||
        parent.parent().parent().type() != pugi::node_document) {
        return;
    }
    add(node, "runs when the game starts, whatever level is current, not when level " +
                  quoted(parent.attribute("name").value()) + " begins; put it inside an object of that level");
}

}  // namespace torvane
