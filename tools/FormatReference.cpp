#include "FormatReference.hpp"

#include <string_view>
#include <vector>

#include "engine/IntelliSenseUtils.hpp"

namespace torvane {
namespace {

constexpr std::string_view kIntroduction = R"(# The project format

<!-- Written by `torvane-reference` from src/engine/schema/commands.xml; do not edit by hand:
     build/release/tools/torvane-reference > docs/project-format.md -->

A game is one XML document, `project.xml`, packed by `torvane-pack project.xml -o OUT_DIR` into
`OUT_DIR/bin.dat` with the files it names. `docs/guide.md` builds a small game step by step.

## The document

- The root element is `Plintor`. Every element below it is a command; element names are
  compared without regard to case (`<cube>` is `<Cube>`), attribute names are not
  (`Width` is not `width`).
- Objects (the Models and 2D Models below) hold the commands that act on them: events, tests,
  loops and actions inside an object act on that object.
- `Level` elements directly under the root divide the game: the first level plays first;
  `SetLevel` and `IncrementLevel` change it. What stands outside every level is shared by all
  of them. Objects of a level that is not current are out of the scene, and their commands wait
  until the level begins. A command straight under a `Level` that is not an object (a `Timeout`,
  a `Loop`) runs when the game starts, whatever level is current; put it inside an object of
  the level to tie it to that level.
- Pictures go into `textures/`, models into `models/` and sounds into `sounds/` beside the
  project document (or beside it directly); they are found by name without regard to case.
  A `Material` names a picture; an object's `texture` names a `Material`.

## Values

How an attribute's text is read depends on its command:

- **Objects** (Models, 2D Models) take their attributes as written:
  - `number`: a number, `12.5`, `-3`, `0xFF0000`; colours are numbers (`0xFF0000` is red).
    Any other text counts as 0.
  - `boolean`: `1` or `0`. `true` and `false` count as 0 (off).
  - `string`: the text as written. `'Score: ' + score` shows its quotes and the plus sign.
  - `picker`: a file name (pictures, models, sounds) or, for `texture`, a `Material`'s name.
- **Everything else** (`Var`, `Set`, `Increment`, actions, tests, settings) takes its values
  as expressions:
  - numbers; the names of `Var`s, function parameters and members of the enclosing object
    (`x`, `y`); dotted names (`box.x`, `math.sqrt(x)`, `camera.x`);
  - the operators `+`, `-`, `*` and parentheses; there is no `/` (use `math.div(a,b)`), and no
    space may stand between two of `% * ( ) + - [ ] ,` (`2*(x+1)`, not `2 * (x + 1)`);
  - `%` multiplies by the frame-rate factor: `speed%` moves as fast at 30 as at 60 frames;
  - a word that names nothing, and a text in quotes, is a text, quotes included.
- `torvane-pack` names each value that will not be read as meant, with its line; `--strict`
  makes those findings errors.

## Columns

Each command lists its flags, then its attributes in the order they are applied:
**type** as above; **default** when the schema gives one (else the object's own);
**meaning**; **limits**: required, a name (letters, digits and `_`), or the range `min`..`max`.
)";

std::string cell(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

bool flag(pugi::xml_node node, const char* name, std::string_view on)
{
    return std::string_view(node.attribute(name).value()) == on;
}

std::string flags(pugi::xml_node command)
{
    std::vector<std::string> parts;
    if (IntelliSenseUtils::IsObjectCommand(command)) parts.emplace_back("makes an object");
    if (IntelliSenseUtils::IsParent(command)) parts.emplace_back("holds commands of its own");
    if (IntelliSenseUtils::IsOnReady(command)) parts.emplace_back("at the top level waits for the game's objects");
    if (!IntelliSenseUtils::ShowInEditor(command)) parts.emplace_back("runs only while the game plays");
    if (IntelliSenseUtils::IsDynamic(command)) parts.emplace_back("values are expressions");
    if (IntelliSenseUtils::HasAssets(command)) parts.emplace_back("names assets");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text.empty() ? std::string() : text + ".";
}

std::string limits(pugi::xml_node attribute)
{
    std::vector<std::string> parts;
    if (IntelliSenseUtils::IsRequired(attribute)) parts.emplace_back("required");
    if (IntelliSenseUtils::IsNoSpecialChars(attribute)) parts.emplace_back("a name");
    if (flag(attribute, "lowerCase", "true")) parts.emplace_back("lower case");
    const std::string_view min = attribute.attribute("min").value(), max = attribute.attribute("max").value();
    if (!min.empty() || !max.empty()) parts.push_back(std::string(min) + ".." + std::string(max));
    if (const std::string_view atleast = attribute.attribute("atleast").value(); !atleast.empty()) {
        parts.push_back("this or one of " + std::string(atleast));
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

std::string FormatReference::write(const pugi::xml_document& schema)
{
    std::string out(kIntroduction);
    const pugi::xml_node root = schema.document_element();
    for (const pugi::xml_node category : root.child("categories").children("category")) {
        const std::string_view name = category.attribute("name").value();
        out += "\n## " + std::string(category.attribute("en_caption").value()) + "\n";
        for (const pugi::xml_node command : root.child("commands").children("command")) {
            if (name != command.attribute("category").value()) continue;
            out += "\n### " + std::string(command.attribute("name").value()) + "\n\n";
            out += cell(command.attribute("en_caption").value());
            if (const std::string f = flags(command); !f.empty())
                out += ": " + f;
            else
                out += ".";
            out += "\n";
            if (!command.child("attribute")) continue;
            out += "\n| attribute | type | default | meaning | limits |\n|---|---|---|---|---|\n";
            for (const pugi::xml_node attribute : command.children("attribute")) {
                out += "| `" + cell(attribute.attribute("name").value()) + "` | " +
                       cell(attribute.attribute("type").value()) + " | " +
                       cell(attribute.attribute("default").value()) + " | " +
                       cell(attribute.attribute("en_caption").value()) + " | " + cell(limits(attribute)) + " |\n";
            }
        }
    }
    return out;
}

}  // namespace torvane
