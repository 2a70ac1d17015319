#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace torvane {

class IntelliSenseUtils;
class ScriptValues;
class TranslatorHost;

// The authoring mistakes that the translator passes over in silence, found the way the
// translator itself reads the document: commands and attributes by the command schema, values
// by the translator's own split, validity test, name scope and test compile. Run it on a
// document the translator has just translated, so its scope answers are those of that document.
class ProjectChecker {
public:
    struct Finding {
        int line = 0;      // of the element; 0 when unknown
        std::string text;  // `Cube "box": width "wide" is not a number (it counts as 0)`
    };

    ProjectChecker(IntelliSenseUtils& schema, ScriptValues& values, TranslatorHost& host);

    // `source` is the text the document was parsed from, for the elements' lines.
    std::vector<Finding> check(pugi::xml_node root, std::string_view source);

    // The line (from 1) and column (from 1) of a byte offset into `source`.
    static std::pair<int, int> lineAndColumn(std::string_view source, std::ptrdiff_t offset);

private:
    void checkNode(pugi::xml_node node);
    void checkAttribute(pugi::xml_node node, pugi::xml_node command, pugi::xml_attribute attribute);
    void checkLiteral(pugi::xml_node node, pugi::xml_node row, pugi::xml_attribute attribute);
    void checkExpression(pugi::xml_node node, pugi::xml_attribute attribute);
    void checkTarget(pugi::xml_node node, pugi::xml_attribute attribute);
    void checkPlacement(pugi::xml_node node, pugi::xml_node command);
    void checkShows(pugi::xml_node node);
    void add(pugi::xml_node node, const std::string& text);
    std::string label(pugi::xml_node node) const;

    IntelliSenseUtils& schema_;
    ScriptValues& values_;
    TranslatorHost& host_;
    std::string_view source_;
    std::vector<std::string> materials_;
    std::vector<Finding> findings_;
};

}  // namespace torvane
